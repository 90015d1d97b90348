/*
 * Connects the account screens to the shell. registerModules is the entry: it registers the
 * storyboard scenes, then the presenter modules, then installs the country selector for the login
 * and gives the router factories for the login, the setup and the user-mode switch. Scenes and
 * factories are passed as lambdas, so their screens and presenters are created when a lambda runs,
 * not during registration. A picked country travels from the selector through LoginCountryChoice
 * to the callback that the login presenter supplied.
 */
#include "Source/account/MTAccountModules.h"

#include "Source/account/Appium/KVAppium.h"
#include "Source/account/Login/MTLoginPresenter.h"
#include "Source/account/Login/MTLoginViewController.h"
#include "Source/account/Setup/MTSetupPresenter.h"
#include "Source/account/AccountActions/MTUserAccountActionsViewController.h"
#include "Source/account/Settings/KVSettingsMainViewController.h"
#include "Source/account/Settings/MTSettingsMainViewController.h"
#if defined(MC_DEVELOPER_TOOLS)
#include "Source/account/Developer/MTModuleSelectorPresenter.h"
#include "Source/account/Developer/MTSettingsDeveloperViewController.h"
#endif
#include "Source/account/UserMode/MTSwitchUserModeHelper.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/ui/Storyboard.h"

#include "Source/account/CountrySelector/MTCountrySelectorPresenter.h"
#include "Source/account/CountrySelector/MTCountrySelectorViewController.h"
#include "Source/account/Help/KVFAQWebViewControllerBuilder.h"
#include "Source/account/Help/MTConfigActionsViewController.h"
#include "Source/account/Support/MTSupportFormPresenter.h"
#include "Source/account/Onboarding/MTOnboardingPresenter.h"

namespace {

// Hands the selector's choice to the login presenter, which keeps this object while the
// selector is up (the selector holds its delegate weakly).
class LoginCountryChoice : public MTCountrySelectorDelegateProtocol {
 public:
  explicit LoginCountryChoice(std::function<void(const std::string&)> didSelect) : didSelect_(std::move(didSelect)) {}
  void didSelectCountryWithIdentifier(const std::string& identifier) override {
    // Calling an empty std::function throws std::bad_function_call, so a choice built without a
    // callback ignores the selection.
    if (didSelect_) didSelect_(identifier);
  }

 private:
  std::function<void(const std::string&)> didSelect_;
};

void installCountrySelector() {
  // The login presenter receives the choice as an opaque shared_ptr<void>, so it needs to know
  // nothing of the selector's types. The pointer keeps its original deleter, so the object is
  // still destroyed as a LoginCountryChoice.
  MTLoginPresenter::setCountrySelectorBuilder([](auto didSelect, auto present) -> std::shared_ptr<void> {
    auto selector = MTCountrySelectorPresenter::presenterWithConfiguredDependencies();
    auto choice = std::make_shared<LoginCountryChoice>(std::move(didSelect));
    selector->setDelegate(choice);
    // The block owns the selector through its captured shared pointer, so the selector lives at
    // least as long as the block does. The view is requested inside the block, not here, and goes
    // straight to the caller's present function.
    selector->preparePresenterWithViewPresentationBlock(
        [selector, present] { present(selector->prepareViewForPresentation()); });
    return choice;
  });
}

}  // namespace

void MTAccountModules::registerStoryboards() {
  MTCountrySelectorViewController::registerStoryboard();
  MTConfigActionsViewController::registerStoryboard();
  // Both storyboards offer the same two scene names, so a caller can switch between the tablet and
  // the phone screen by storyboard name alone. The constructor argument tells the two scenes
  // apart: false gives the full login, true the administrator's password check.
  ui::Storyboard::registerScene("MTLogin", "login", [] { return std::make_shared<MTLoginViewController>(false); }, true);
  ui::Storyboard::registerScene("MTLogin", MTLoginPresenter::kAdminLoginScene,
                                [] { return std::make_shared<MTLoginViewController>(true); });
  ui::Storyboard::registerScene("KVLogin", "login", [] { return std::make_shared<KVLoginViewController>(false); }, true);
  ui::Storyboard::registerScene("KVLogin", MTLoginPresenter::kAdminLoginScene,
                                [] { return std::make_shared<KVLoginViewController>(true); });
  MTUserAccountActionsViewController::registerStoryboard();
  MTSettingsMainViewController::registerStoryboard();
  KVSettingsMainViewController::registerStoryboard();
#if defined(MC_DEVELOPER_TOOLS)
  MTModuleSelectorPresenter::registerStoryboard();
  MTSettingsDeveloperViewController::registerClass();
#endif
}

void MTAccountModules::registerModules() {
  registerStoryboards();
  MTOnboardingPresenter::registerModule();
  MTSupportFormPresenter::registerModule();
  KVFAQWebViewPresenter::registerModule();
  MTSetupPresenter::registerModule();
  installCountrySelector();
  MTRouterModules::setLoginPresenterFactory([] { return MTLoginPresenter::presenterWithConfiguredDependencies(); });
  MTRouterModules::setSetupPresenterFactory([] { return MTSetupPresenter::presenterWithConfiguredDependencies(); });
  // Each call makes a new helper, so no switching state is shared between two uses of this
  // factory.
  MTRouterModules::setUserModeSwitchFactory([] { return std::make_shared<MTSwitchUserModeHelper>(); });
#if defined(MC_AUTOMATION_PRESET)
  KVAppium::forceOverrideServerFromFile();
#endif
}
