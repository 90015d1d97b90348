#pragma once

#include <memory>

#include "Source/account/Support/MTSupportFormViewProtocol.h"
#include "Source/account/Support/MTWriteMessagePopupViewController.h"
#include "Source/shell/module/MTAbstractViewController.h"

class MTSupportFormPresenter;

// The tablet's support form: a write-message pop-up over the screen it opens from. It joins that
// screen as a child; whatever the module shows from it (the composer) the pop-up presents.
class MTSupportFormViewController : public MTAbstractViewController,
                                    public MTSupportFormViewProtocol,
                                    public MTWriteMessagePopupViewControllerDelegate {
 public:
  // A new form, or none (with an alert) when mail cannot be sent.
  static std::shared_ptr<MTSupportFormViewController> supportForm();

  std::shared_ptr<MTWriteMessagePopupViewController> popup() const { return popup_; }

  // MTSupportFormViewProtocol
  void showSupportFormFrom(const std::shared_ptr<ui::ViewController>& from) override;
  void dismissSupportForm(std::function<void()> completion = {}) override;
  void presentModuleViewController(const std::shared_ptr<ui::ViewController>& controller) override;

  // MTWriteMessagePopupViewControllerDelegate
  bool respondsToActionButton() const override { return true; }
  bool respondsToCancelButton() const override { return true; }
  void writeMessagePopupViewControllerDidPressActionButtonWithMessage(MTWriteMessagePopupViewController& popup,
                                                                    const std::string& message) override;
  void writeMessagePopupViewControllerDidPressCancelButtonWithMessage(MTWriteMessagePopupViewController& popup,
                                                                    const std::string& message) override;

  void loadView() override;

 private:
  std::shared_ptr<MTSupportFormPresenter> formPresenter() const;
  std::shared_ptr<MTWriteMessagePopupViewController> popup_;
};
