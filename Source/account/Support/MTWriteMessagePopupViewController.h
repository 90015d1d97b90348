#pragma once

#include <memory>
#include <string>

#include "Source/account/Support/MTWriteMessagePopupViewControllerDelegate.h"
#include "Source/uikit/MTPopupViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

class MTPrimaryButton;
class MTSecondaryButton;

// A pop-up over the current screen with a title, a message field with a placeholder, and
// cancel and action buttons. The action button is enabled once the message holds more than
// white space; the owner gets the message trimmed. The panel rises above the keyboard.
class MTWriteMessagePopupViewController : public MTPopupViewController {
 public:
  static std::shared_ptr<MTWriteMessagePopupViewController> initWithTitle(const std::string& title,
                                                                          const std::string& placeholder,
                                                                          const std::string& cancelButton,
                                                                          const std::string& actionButton);
  ~MTWriteMessagePopupViewController() override;

  void setDelegate(std::weak_ptr<MTWriteMessagePopupViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  std::shared_ptr<ui::View> popUpView() const { return popUpView_; }
  std::shared_ptr<ui::TextView> titleTextView() const { return titleTextView_; }
  std::shared_ptr<ui::Label> placeholderLabel() const { return placeholderLabel_; }
  std::shared_ptr<ui::TextView> messageTextView() const { return messageTextView_; }
  std::shared_ptr<MTSecondaryButton> cancelButton() const { return cancelButton_; }
  std::shared_ptr<MTPrimaryButton> actionButton() const { return actionButton_; }
  double titleHeightConstant() const { return titleHeight_; }
  double alignYConstant() const { return alignY_; }
  // The title's height: whole lines of the fitted title, at most three, plus 10 pt.
  double titleHeight() const;
  // The trimmed message.
  std::string message() const;

  void didTapCancel();
  void didTapAction();
  void textDidChange();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  // Escape does what its cancel does, unless a message is typed: that stays.
  bool escapePressed() override;
  void customize() override;

  static constexpr double kPanelWidth = 540;

 private:
  class TextDelegate;
  void registerKeyboard();
  double hiddenHeight(const ui::Rect& keyboardEnd) const;
  void keyboardWillShow(const foundation::Notification& note);
  void keyboardDidShow(const foundation::Notification& note);
  void keyboardWillHide(const foundation::Notification& note);

  std::string popupTitle_, placeholder_, cancelButtonText_, actionButtonText_;
  std::weak_ptr<MTWriteMessagePopupViewControllerDelegate> delegate_;
  std::shared_ptr<ui::View> popUpView_, headerView_;
  std::shared_ptr<ui::TextView> titleTextView_, messageTextView_;
  std::shared_ptr<ui::Label> placeholderLabel_;
  std::shared_ptr<MTSecondaryButton> cancelButton_;
  std::shared_ptr<MTPrimaryButton> actionButton_;
  std::shared_ptr<TextDelegate> textDelegate_;
  double titleHeight_ = 40;
  double alignY_ = 0;
  bool registered_ = false;
};
