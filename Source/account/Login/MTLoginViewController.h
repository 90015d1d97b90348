#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/account/Login/MTLoginPresenterEventsProtocol.h"
#include "Source/account/Login/MTLoginViewProtocol.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "Source/shell/module/MTSubviewPresentable.h"
#include "Source/uikit/MTPopupViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/TextField.h"

class MTPrimaryButton;
class MTTextField;

namespace ui {
class Button;
class Control;
class GestureRecognizer;
class Label;
class ScrollView;
class View;
}  // namespace ui

// The login screen (tablet; the phone's screen derives from it): e-mail, password and country,
// the login button enabled only when all three are there, show/hide password, forgot password,
// help, the consumer application and the country selector. The scene "sb_adminLoginView" is the
// administrator's password check, shown as a popup over the current screen.
class MTLoginViewController : public MTModuleViewController<MTLoginPresenterEventsProtocol, MTPopupViewController>,
                              public MTLoginViewProtocol,
                              public MTSubviewPresentable,
                              public ui::TextFieldDelegate,
                              public ui::PopoverPresentationControllerDelegate {
 public:
  explicit MTLoginViewController(bool adminScene = false) : adminScene_(adminScene) {}
  ~MTLoginViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void customize() override;
  void localize() override;
  void touchesBegan(const ui::Touch& touch) override;

  void presentAsSubviewFromViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                          bool animated) override;

  // MTLoginViewProtocol
  void showPassword(bool show) override;
  void showForgotPassword(MTLoginEmailValidation validation) override;
  void showResetPasswordForEmail(const std::string& email) override;
  void showSupport() override;
  void showLoginError(const MTLoginError& error) override;
  void showCountrySelectorWithContentViewController(const std::shared_ptr<ui::ViewController>& content) override;
  void dismissCountrySelector() override;
  void updateCountry(const std::shared_ptr<MTLoginCountryDO>& country) override;
  void showProgress() override;
  void hideProgress() override;
  bool dismissModalView() override;

  // Actions.
  void loginAction(ui::Control& sender);
  void verifyPasswordAction(ui::Control& sender);
  void cancelAction(ui::Control& sender);
  void forgotAction(ui::Control& sender);
  void consumerAppAction(ui::Control& sender);
  void showPasswordAction(ui::Control& sender);
  void supportAction(ui::Control& sender);
  void selectCountryAction(ui::Control& sender);
  void vendorLongPress(ui::GestureRecognizer& gesture);
  void textFieldEditingChanged(ui::Control& sender);

  // Text fields and popover.
  bool textFieldShouldBeginEditing(ui::TextField& field) override;
  void textFieldDidEndEditing(ui::TextField& field) override;
  bool textFieldShouldReturn(ui::TextField& field) override;
  bool popoverPresentationControllerShouldDismissPopover(ui::PopoverPresentationController& popover) override;
  ui::ModalPresentationStyle adaptivePresentationStyle(ui::PresentationController&) override {
    return ui::ModalPresentationStyle::None;
  }

  // Outlets.
  std::shared_ptr<MTTextField> emailTextField() const { return emailTextField_; }
  std::shared_ptr<MTTextField> passwordTextField() const { return passwordTextField_; }
  std::shared_ptr<MTTextField> countryTextField() const { return countryTextField_; }
  std::shared_ptr<MTPrimaryButton> loginButton() const { return loginButton_; }
  std::shared_ptr<MTPrimaryButton> cancelButton() const { return cancelButton_; }
  std::shared_ptr<ui::Button> forgotPasswordButton() const { return forgotPasswordButton_; }
  std::shared_ptr<ui::Button> supportButton() const { return supportButton_; }
  std::shared_ptr<ui::Button> showPasswordButton() const { return showPasswordButton_; }
  std::shared_ptr<ui::Button> consumerAppButton() const { return consumerAppButton_; }
  std::shared_ptr<ui::Label> introductionLabel() const { return introductionLabel_; }
  std::shared_ptr<ui::View> fieldsView() const { return fieldsView_; }
  std::shared_ptr<ui::View> countryView() const { return countryView_; }
  // Holds the content; scrolled so that the keyboard leaves the field being typed in and the
  // login button in sight.
  std::shared_ptr<ui::ScrollView> contentScrollView() const { return scrollView_; }
  std::shared_ptr<ui::GestureRecognizer> vendorLongPressRecognizer() const { return longPress_; }
  bool isAdminScene() const { return adminScene_; }

 protected:
  virtual bool isPhone() const { return false; }
  bool mt_isCountrySelected() const;
  void mt_checkLoginButtonState();
  void mt_hideKeyboard();

  std::shared_ptr<MTTextField> emailTextField_;
  std::shared_ptr<MTTextField> passwordTextField_;
  std::shared_ptr<MTTextField> countryTextField_;
  std::shared_ptr<ui::ScrollView> scrollView_;
  std::shared_ptr<ui::View> contentView_;
  std::shared_ptr<ui::View> fieldsView_;
  std::shared_ptr<ui::View> countryView_;
  std::shared_ptr<ui::View> dividerView_;
  double dividerHeight_ = 1;
  std::shared_ptr<MTPrimaryButton> loginButton_;
  std::shared_ptr<MTPrimaryButton> cancelButton_;
  std::shared_ptr<ui::Button> forgotPasswordButton_;
  std::shared_ptr<ui::Button> supportButton_;
  std::shared_ptr<ui::Button> showPasswordButton_;
  std::shared_ptr<ui::Button> consumerAppButton_;
  std::shared_ptr<ui::Label> introductionLabel_;
  std::shared_ptr<ui::GestureRecognizer> longPress_;

 private:
  void mt_configureFieldsForUser(const std::shared_ptr<MTLoginUserDO>& user);
  void mt_configureFieldsForCountry(const std::shared_ptr<MTLoginCountryDO>& country, bool overriddenServer);
  void mt_buildViews();
  void mt_keyboardWillChange(const foundation::Notification& note);
  // Insets and scrolls the content for the keyboard as it is now (after a layout).
  void mt_followKeyboard();

  // What the content was last scrolled for: the keyboard's frame, the field typed in and the
  // screen's size. A layout for anything else leaves the user's scrolling alone.
  struct KeyboardFit {
    ui::Rect keyboard;
    const ui::View* field = nullptr;
    ui::Size screen;
    bool operator==(const KeyboardFit&) const = default;
  };
  std::optional<KeyboardFit> keyboardFit_;

  bool adminScene_ = false;
  bool showProgressWhenAppear_ = false;
  std::optional<std::string> emailInputText_;
  std::optional<std::string> passwordInputText_;
};

// The phone's login screen: its own look, and the country selector in a navigation controller.
class KVLoginViewController : public MTLoginViewController {
 public:
  using MTLoginViewController::MTLoginViewController;
  void customize() override;
  void showCountrySelectorWithContentViewController(const std::shared_ptr<ui::ViewController>& content) override;
  void dismissCountrySelector() override;

 protected:
  bool isPhone() const override { return true; }
};
