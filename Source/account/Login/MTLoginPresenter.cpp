/*
 * Connects the login screen, the interactor and the delegate that waits for the login's outcome.
 * Screen events show progress and go to the interactor, whose answers come back as did... calls.
 * An authorized user normally passes through the setup module before the login is finished, while
 * a password check or a login under the country block finishes directly. Finishing first takes
 * down what the run presented over the login screen and then tells the delegate. The presenter is
 * also the recoverer of the login errors, so their recovery options lead back into its events.
 */
#include "Source/account/Login/MTLoginPresenter.h"

#include "Source/account/Login/MTLoginCountryDO.h"
#include "Source/account/Login/MTLoginError.h"
#include "Source/account/Login/MTLoginUserDO.h"
#include "Source/account/Setup/MTSetupPresenter.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSStringEMailValidation.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "Source/shell/module/MTAbstractViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"

namespace {

// One builder serves all login presenters. It is created empty on first use, so
// eventLoadCountrySelector has to check it before calling.
MTLoginPresenter::CountrySelectorBuilder& countrySelectorBuilder() {
  static MTLoginPresenter::CountrySelectorBuilder builder;
  return builder;
}

}  // namespace

std::optional<std::string> MTLoginPresenter::defaultStoryboardName() {
  return std::string(ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Pad ? "MTLogin" : "KVLogin");
}

void MTLoginPresenter::setCountrySelectorBuilder(CountrySelectorBuilder builder) {
  countrySelectorBuilder() = std::move(builder);
}

std::shared_ptr<MTLoginPresenter> MTLoginPresenter::self() {
  // The base class hands out a pointer to MTAbstractPresenter, so it is cast back to this type.
  // The presenter must already be owned by a shared_ptr.
  return std::static_pointer_cast<MTLoginPresenter>(MTAbstractPresenter::shared_from_this());
}

void MTLoginPresenter::setDelegate(std::weak_ptr<MTLoginDelegateProtocol> delegate) {
  delegate_ = std::move(delegate);
  // Drops a delegate kept by an earlier setRetainedDelegate, which would otherwise stay alive
  // although it is no longer the one called.
  retainedDelegate_.reset();
}

void MTLoginPresenter::setRetainedDelegate(std::shared_ptr<MTLoginDelegateProtocol> delegate) {
  // The weak reference has to be taken first, because the move on the next line empties the
  // parameter.
  delegate_ = delegate;
  retainedDelegate_ = std::move(delegate);
}

std::shared_ptr<MTLoginDelegateProtocol> MTLoginPresenter::delegate() const { return delegate_.lock(); }

// --- screens

void MTLoginPresenter::presentViewFromViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                     MTPresentationStyle style, std::function<void()> completion) {
  // Set before the base class presents, since prepareViewForPresentation chooses between the
  // password check and the login form by this flag.
  adminLoginView_ = style == MTPresentationStyleSubview;
  MTPresenter::presentViewFromViewController(viewController, style, std::move(completion));
}

std::shared_ptr<ui::ViewController> MTLoginPresenter::prepareViewForPresentation() {
  std::shared_ptr<ui::ViewController> view;
  if (adminLoginView_) {
    auto storyboard = ui::Storyboard::named(*defaultStoryboardName());
    view = storyboard ? storyboard->instantiateViewController(kAdminLoginScene) : nullptr;
    if (view) configureDependenciesForView(view);
    if (view) view->setTitle(KVLocalizedString("settings_enter_admin_password"));
  } else {
    view = MTPresenter::prepareViewForPresentation();
    if (view) view->setTitle(KVLocalizedString("login_login_form_title"));
  }
  return view;
}

// --- display objects

std::shared_ptr<MTLoginUserDO> MTLoginPresenter::loginUser() {
  auto i = interactor();
  return mt_formatUserDO(i ? i->currentUser() : nullptr);
}

std::shared_ptr<MTLoginCountryDO> MTLoginPresenter::loginCountry() {
  auto i = interactor();
  return mt_formatCountryDO(i ? i->selectedCountry() : nullptr);
}

bool MTLoginPresenter::overridenServer() {
  auto i = interactor();
  return i && i->isServerOverridden();
}

std::shared_ptr<MTLoginUserDO> MTLoginPresenter::mt_formatUserDO(std::shared_ptr<MTLoginUserDO> user) { return user; }

std::shared_ptr<MTLoginCountryDO> MTLoginPresenter::mt_formatCountryDO(std::shared_ptr<MTLoginCountryDO> country) {
  // The name serves as part of a text key: a name "XY" looks up "country_XY". A country without a
  // name gets an empty formatted name. The object passed in is changed and returned, not copied.
  if (country) country->setFormattedName(country->name() ? KVLocalizedString("country_" + *country->name()) : std::string());
  return country;
}

// --- automatic and interactive login

void MTLoginPresenter::eventAutologin() {
  auto me = self();
  auto user = loginUser();
  // A user who already has a token is reported at once, within this call, and no restore is tried.
  // Otherwise the answer comes later from the main run loop, so callers must cope with both.
  if (user && user->token() && !user->token()->empty()) {
    if (auto d = delegate()) d->didFinishLogin(me, true);
    return;
  }
  // The task holds the presenter until it has run and asks for the delegate only after the
  // restore. If the delegate has gone by then, nobody is told.
  foundation::RunLoop::main().post([me] {
    auto i = me->interactor();
    const bool restored = i && i->autologin();
    auto d = me->delegate();
    if (!d) return;
    if (restored) {
      d->didFinishLogin(me, true);
    } else {
      d->didFailAutologin(me);
    }
  });
}

void MTLoginPresenter::eventLoginWithEmail(const std::string& email, const foundation::Secret& password) {
  if (auto v = view()) v->showProgress();
  if (auto i = interactor()) i->requestLogin(email, password);
}

// The interactor runs the country check just before this call, so the answer of applies() already
// takes the new login's country into account.
void MTLoginPresenter::didAuthorizeUser(const std::shared_ptr<MTLoginUserDO>&) {
  // A login the country block holds has nothing to set up (a business to choose, its features, the
  // tour): it ends here, under its block, and its screens wait for a lift that a sign-out ends.
  if (KVCountryBlocker::applies()) {
    mt_finishLoginWithSuccess();
    return;
  }
  mt_presentSetup();
}

void MTLoginPresenter::mt_presentSetup() {
  auto me = self();
  auto setup = MTSetupPresenter::presenterWithConfiguredDependencies();
  setup->setDelegate(std::weak_ptr<MTSetupDelegateProtocol>(me));
  // The setup run holds the login module until it reports.
  setup->setRetainedDelegate(me);
  // When the preselected merchant was handled, no setup screen is shown. Otherwise the setup
  // appears over the login screen, and its end arrives in didFinishSetupWithMerchant or
  // didFailSetupWithError.
  setup->handleLoginPreselectedMerchantOnCompletion([me, setup](bool handled) {
    if (handled) return;
    setup->presentViewFromViewController(me->viewController(), MTPresentationStyleModalNotAnimated);
  });
}

void MTLoginPresenter::didFinishSetupWithMerchant(const std::shared_ptr<KVMerchant>&, const std::shared_ptr<KVPlace>&) {
  mt_finishLoginWithSuccess();
}

// A failed setup hides the progress and closes the setup's screens, but the delegate is not told
// and the login form stays open.
void MTLoginPresenter::didFailSetupWithError(const std::shared_ptr<MTAbstractError>&) { mt_finishLoginWithError(); }

void MTLoginPresenter::didFailAuthorizeUser(const MTLoginError& error, long) {
  if (auto v = view()) v->showLoginError(error);
}

void MTLoginPresenter::eventVerifyUserWithEmail(const std::string& email, const foundation::Secret& password) {
  if (auto v = view()) v->showProgress();
  if (auto i = interactor()) i->requestVerifyUser(email, password);
}

// The password check ends like a login but skips the setup, as no new login was made.
void MTLoginPresenter::didVerifyUser() { mt_finishLoginWithSuccess(); }

void MTLoginPresenter::didFailVerifyUser(const MTLoginError& error, long) {
  if (auto v = view()) v->showLoginError(error);
}

// --- finishing

void MTLoginPresenter::mt_dismissPresentedViewControllerOnCompletion(std::function<void()> completion) {
  // Progress is hidden in every case, also when nothing is presented over the login screen.
  if (auto v = view()) v->hideProgress();
  auto screen = viewController();
  auto presented = screen ? screen->presentedViewController() : nullptr;
  // Only the screens of the login's own run go (the setup's steps): an alert over the login
  // screen (the status check's answer, a block) is not the login's to take down.
  if (presented && !std::dynamic_pointer_cast<ui::AlertController>(presented)) {
    // The completion waits until the dismissal is done, so the delegate does not present its next
    // screen over one that is still closing.
    screen->dismiss(false, [completion] {
      if (completion) completion();
    });
  } else if (completion) {
    completion();
  }
}

void MTLoginPresenter::mt_finishLoginWithSuccess() {
  auto me = self();
  // The delegate is looked up after the dismissal. The false tells it that this login was
  // interactive, where eventAutologin passes true; without a delegate the login view closes
  // itself.
  mt_dismissPresentedViewControllerOnCompletion([me] {
    if (auto d = me->delegate()) {
      d->didFinishLogin(me, false);
    } else {
      me->mt_dismissLoginView();
    }
  });
}

void MTLoginPresenter::mt_finishLoginWithError() { mt_dismissPresentedViewControllerOnCompletion(nullptr); }

void MTLoginPresenter::mt_dismissLoginView() {
  if (auto v = view()) v->dismissModalView();
}

// --- forgot password, help, settings

bool MTLoginPresenter::eventForgotPasswordWithEmail(const std::optional<std::string>& email) {
  // Without an address the screen asks for one and the result is false, since no reset was
  // requested yet. With an address the request goes out and the result is true; the outcome
  // follows in didResetPassword or didFailResetPassword.
  if (!email) {
    if (auto v = view()) {
      v->showForgotPassword([](const std::string& typed, std::function<void(bool, bool)> completion) {
        // The typed address is judged twice: this check answers the screen at once, while the
        // interactive validation reports later through completion. That later call repeats the
        // first verdict and adds whether the validation came back with an address; its own success
        // flag is not used.
        const bool valid = NSStringEMailValidation::isValidEmail(typed);
        if (completion) {
          NSStringEMailValidation::interactiveEmailValidationWithCompletion(
              typed, [valid, completion](bool, const std::optional<std::string>& address) {
                completion(valid, address.has_value());
              });
        }
        return valid;
      });
    }
    return false;
  }
  if (auto v = view()) v->showProgress();
  if (auto i = interactor()) i->requestResetPassword(*email);
  return true;
}

void MTLoginPresenter::didResetPassword(const std::string& email) {
  if (auto v = view()) {
    v->hideProgress();
    v->showResetPasswordForEmail(email);
  }
}

void MTLoginPresenter::didFailResetPassword(const MTLoginError& error) {
  if (auto v = view()) v->showLoginError(error);
}

bool MTLoginPresenter::eventOpenConsumerApp() {
  auto i = interactor();
  return i && i->openConsumerApp(nullptr);
}

void MTLoginPresenter::eventShowPassword(bool show) {
  if (show) {
    // Showing the password sets the count to 2 whatever it was, so after a fourth failure two more
    // are needed to reach the many-attempts help again. Hiding it leaves the count alone.
    if (auto i = interactor()) i->softResetLoginAttempts(true);
  }
  if (auto v = view()) v->showPassword(show);
}

void MTLoginPresenter::eventShowSupport(bool form) {
  if (!form) {
    if (auto v = view()) v->showSupport();
    return;
  }
  mt_presentSupportForm();
}

void MTLoginPresenter::mt_presentSupportForm() {
  // The support form registers itself as a module; without it there is nothing to show. Nobody
  // is signed in here, so the form goes without a merchant.
  auto presenter = MTRouterModules::presenterWithConfiguredDependencies("MTSupportFormPresenter");
  // The cast gives null both for a missing module and for one of another type, so the check below
  // covers both.
  auto form = std::dynamic_pointer_cast<MTSupportFormPresenterProtocol>(presenter);
  auto from = viewController();
  if (!form || !from) {
    foundation::Log::warning("The support form cannot be opened from the login screen");
    return;
  }
  form->presentViewFromViewController(from, KVLocalizedString("login_login_support_subject"), std::nullopt,
                                      std::nullopt);
}

void MTLoginPresenter::eventShowSettings() {
#if defined(MC_DEVELOPER_TOOLS)
  // Compiled in only where MC_DEVELOPER_TOOLS is defined; elsewhere the event does nothing.
  mt_presentSettings();
#endif
}

void MTLoginPresenter::mt_presentSettings() {
  // Created by class name, so the login module needs no include of the settings screen, and a
  // build without that class ends in the log line below.
  auto settings = MTClassRegistry::instantiateViewControllerOfClass("MTSettingsDeveloperViewController");
  auto from = viewController();
  if (!settings || !from) {
    foundation::Log::info("No developer settings in this build");
    return;
  }
  settings->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
  from->present(settings, true);
}

void MTLoginPresenter::eventSoftResetLoginAttempts(bool keepHelp) {
  if (auto i = interactor()) i->softResetLoginAttempts(keepHelp);
}

void MTLoginPresenter::eventCancelLogin() {
  auto d = delegate();
  // A delegate that returns true has dealt with the cancel itself, and the login view stays. With
  // false, or without a delegate, the view is closed here.
  if (d && d->didCancelLogin(self())) return;
  mt_dismissLoginView();
}

bool MTLoginPresenter::eventLogout() {
  auto i = interactor();
  return i ? i->logoutCurrentUser() : false;
}

// --- country

void MTLoginPresenter::eventLoadCountrySelector() {
  auto& builder = countrySelectorBuilder();
  if (!builder) {
    foundation::Log::warning("No country selector in this build");
    return;
  }
  // The presenter keeps what the builder returns in countrySelector_. Callbacks holding the
  // presenter strongly could close a cycle that keeps both alive, so they hold it weakly and do
  // nothing once it has gone.
  std::weak_ptr<MTLoginPresenter> weak = self();
  countrySelector_ = builder(
      [weak](const std::string& identifier) {
        if (auto me = weak.lock()) me->didSelectCountryWithIdentifier(identifier);
      },
      [weak](std::shared_ptr<ui::ViewController> content) {
        auto me = weak.lock();
        auto v = me ? me->view() : nullptr;
        if (v && content) v->showCountrySelectorWithContentViewController(content);
      });
}

void MTLoginPresenter::didSelectCountryWithIdentifier(const std::string& identifier) {
  countrySelector_.reset();
  // Must come before updateCountry, because loginCountry() reads the selected country back from
  // the interactor and would otherwise show the previous one.
  if (auto i = interactor()) i->setAppCountryWithIdentifier(identifier);
  if (auto v = view()) {
    v->updateCountry(loginCountry());
    v->dismissCountrySelector();
  }
}

std::shared_ptr<MTLoginErrorRecovererProtocol> MTLoginPresenter::getLoginErrorRecoverer() {
  // The presenter implements the recoverer's calls with its own events, so choosing "show
  // password" on an error, for example, runs eventShowPassword here.
  return std::static_pointer_cast<MTLoginErrorRecovererProtocol>(self());
}
