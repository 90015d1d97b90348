#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/account/Login/MTLoginInteractor.h"
#include "Source/account/Login/MTLoginInteractorOutputProtocol.h"
#include "Source/account/Login/MTLoginPresenterEventsProtocol.h"
#include "Source/account/Login/MTLoginViewProtocol.h"
#include "Source/shell/module/MTPresenter.h"
#include "Source/shell/router/MTRouterModules.h"

// Drives the login module: the automatic login, the login form (storyboard "KVLogin" on the
// phone, "MTLogin" on the tablet) and the administrator password check (scene
// "sb_adminLoginView", shown as a popup); hands a login to the setup module and tells its
// delegate how the login ended.
class MTLoginPresenter : public MTPresenter<MTLoginPresenter, MTLoginViewProtocol, MTLoginInteractorInputProtocol>,
                         public MTLoginPresenterEventsProtocol,
                         public MTLoginInteractorOutputProtocol,
                         public MTSetupDelegateProtocol {
 public:
  using Interactor = MTLoginInteractor;
  static constexpr const char* kAdminLoginScene = "sb_adminLoginView";

  static std::optional<std::string> defaultStoryboardName();

  // The delegate is held weakly, or strongly when it has no other owner (the user-mode switch).
  void setDelegate(std::weak_ptr<MTLoginDelegateProtocol> delegate) override;
  void setRetainedDelegate(std::shared_ptr<MTLoginDelegateProtocol> delegate);
  std::shared_ptr<MTLoginDelegateProtocol> delegate() const;

  // Style 4 (subview popup) shows the administrator password check.
  void presentViewFromViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                     MTPresentationStyle style, std::function<void()> completion = {}) override;
  std::shared_ptr<ui::ViewController> prepareViewForPresentation() override;
  bool shouldHideActionView() const override { return true; }
  bool adminLoginView() const override { return adminLoginView_; }

  // Screen and router events.
  std::shared_ptr<MTLoginUserDO> loginUser() override;
  std::shared_ptr<MTLoginCountryDO> loginCountry() override;
  bool overridenServer() override;
  void eventLoginWithEmail(const std::string& email, const foundation::Secret& password) override;
  void eventAutologin() override;
  bool eventForgotPasswordWithEmail(const std::optional<std::string>& email) override;
  bool eventOpenConsumerApp() override;
  void eventLoadCountrySelector() override;
  void eventSoftResetLoginAttempts(bool keepHelp) override;
  void eventShowPassword(bool show) override;
  void eventShowSupport(bool form) override;
  void eventShowSettings() override;
  void eventCancelLogin() override;
  void eventVerifyUserWithEmail(const std::string& email, const foundation::Secret& password) override;
  bool eventLogout() override;

  // The country selector's choice.
  void didSelectCountryWithIdentifier(const std::string& identifier);

  // Interactor answers.
  void didAuthorizeUser(const std::shared_ptr<MTLoginUserDO>& user) override;
  void didFailAuthorizeUser(const MTLoginError& error, long attempt) override;
  void didResetPassword(const std::string& email) override;
  void didFailResetPassword(const MTLoginError& error) override;
  std::shared_ptr<MTLoginErrorRecovererProtocol> getLoginErrorRecoverer() override;
  void didVerifyUser() override;
  void didFailVerifyUser(const MTLoginError& error, long attempt) override;

  // Setup answers.
  void didFinishSetupWithMerchant(const std::shared_ptr<KVMerchant>& merchant,
                                  const std::shared_ptr<KVPlace>& place) override;
  void didFailSetupWithError(const std::shared_ptr<MTAbstractError>& error) override;

  // How the login presenter builds the country selector: the builder makes the selector with
  // `didSelect` as its delegate's answer, hands its prepared screen to `present`, and answers
  // what the login presenter keeps until a country is chosen (the selector's delegate).
  using CountrySelectorBuilder =
      std::function<std::shared_ptr<void>(std::function<void(const std::string&)> didSelect,
                                          std::function<void(std::shared_ptr<ui::ViewController>)> present)>;
  static void setCountrySelectorBuilder(CountrySelectorBuilder builder);

 private:
  std::shared_ptr<MTLoginPresenter> self();
  void mt_presentSetup();
  void mt_presentSettings();
  void mt_presentSupportForm();
  std::shared_ptr<MTLoginUserDO> mt_formatUserDO(std::shared_ptr<MTLoginUserDO> user);
  std::shared_ptr<MTLoginCountryDO> mt_formatCountryDO(std::shared_ptr<MTLoginCountryDO> country);
  void mt_dismissLoginView();
  void mt_dismissPresentedViewControllerOnCompletion(std::function<void()> completion);
  void mt_finishLoginWithSuccess();
  void mt_finishLoginWithError();

  std::weak_ptr<MTLoginDelegateProtocol> delegate_;
  std::shared_ptr<MTLoginDelegateProtocol> retainedDelegate_;
  bool adminLoginView_ = false;
  std::shared_ptr<void> countrySelector_;
};
