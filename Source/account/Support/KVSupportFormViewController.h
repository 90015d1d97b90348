#pragma once

#include <memory>

#include "Source/account/Support/MTSupportFormViewProtocol.h"
#include "Source/shell/module/MTAbstractViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TextView.h"

class KVPrimaryButton;
class KVSecondaryButton;
class MTSupportFormPresenter;

// The phone's support form: a full-screen text view with Dismiss and Send, in its own
// navigation controller. Send stays disabled until the text holds more than white space; the
// text goes to the presenter as typed. The form rises above the keyboard.
class KVSupportFormViewController : public MTAbstractViewController, public MTSupportFormViewProtocol {
 public:
  // A new form, or none (with an alert) when mail cannot be sent.
  static std::shared_ptr<KVSupportFormViewController> supportForm();
  static std::shared_ptr<KVSupportFormViewController> supportFormViewController();
  ~KVSupportFormViewController() override;

  std::shared_ptr<ui::TextView> infoTextView() const { return infoTextView_; }
  std::shared_ptr<KVSecondaryButton> cancelButton() const { return cancelButton_; }
  std::shared_ptr<KVPrimaryButton> sendEmailButton() const { return sendEmailButton_; }
  // The form's distance from the bottom of the screen (grows with the keyboard).
  double bottomConstant() const { return bottomConstant_; }

  // MTSupportFormViewProtocol
  void showSupportFormFrom(const std::shared_ptr<ui::ViewController>& from) override;
  void dismissSupportForm(std::function<void()> completion = {}) override;
  void presentModuleViewController(const std::shared_ptr<ui::ViewController>& controller) override;

  void didTapCancel();
  // Escape answers "Dismiss", the form's way out, unless a message is typed (it stays).
  bool escapePressed() override;
  void didTapSend();
  void textDidChange();

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void localize() override;
  void customize() override;

  static constexpr double kBaseBottom = 16;

 private:
  class TextDelegate;
  void registerKeyboard();
  void keyboardWillShow(const foundation::Notification& note);
  void keyboardWillHide(const foundation::Notification& note);
  std::shared_ptr<MTSupportFormPresenter> formPresenter() const;

  std::shared_ptr<ui::TextView> infoTextView_;
  std::shared_ptr<KVSecondaryButton> cancelButton_;
  std::shared_ptr<KVPrimaryButton> sendEmailButton_;
  std::shared_ptr<TextDelegate> textDelegate_;
  double bottomConstant_ = kBaseBottom;
  bool registered_ = false;
};
