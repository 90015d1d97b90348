#include "Source/account/MTAccountModules.h"

#include "Source/account/Appium/KVAppium.h"
#include "Source/account/Login/MTLoginPresenter.h"
#include "Source/account/Login/MTLoginViewController.h"
#include "Source/account/Setup/MTSetupPresenter.h"
#include "Source/account/UserMode/MTSwitchUserModeHelper.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/ui/Storyboard.h"

void MTAccountModules::registerStoryboards() {
  ui::Storyboard::registerScene("MTLogin", "login", [] { return std::make_shared<MTLoginViewController>(false); }, true);
  ui::Storyboard::registerScene("MTLogin", MTLoginPresenter::kAdminLoginScene,
                                [] { return std::make_shared<MTLoginViewController>(true); });
  ui::Storyboard::registerScene("KVLogin", "login", [] { return std::make_shared<KVLoginViewController>(false); }, true);
  ui::Storyboard::registerScene("KVLogin", MTLoginPresenter::kAdminLoginScene,
                                [] { return std::make_shared<KVLoginViewController>(true); });
}

void MTAccountModules::registerModules() {
  registerStoryboards();
  MTRouterModules::setLoginPresenterFactory([] { return MTLoginPresenter::presenterWithConfiguredDependencies(); });
  MTRouterModules::setSetupPresenterFactory([] { return MTSetupPresenter::presenterWithConfiguredDependencies(); });
  MTRouterModules::setUserModeSwitchFactory([] { return std::make_shared<MTSwitchUserModeHelper>(); });
#if defined(MC_AUTOMATION_PRESET)
  KVAppium::forceOverrideServerFromFile();
#endif
}
