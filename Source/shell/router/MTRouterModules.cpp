/*
 * Holds one process-wide set of factories through which the router gets feature, login, setup and
 * mode-switch modules without linking to their classes. Subsystems register first and lookups call
 * the stored factory each time. What a lookup gives without a registration differs: features go to
 * the fallback or give null, login uses MTStoredLoginPresenter, and setup and the mode switch give
 * null.
 */
#include "Source/shell/router/MTRouterModules.h"

#include "Source/shell/router/MTStoredLoginPresenter.h"
#include "platform/foundation/Log.h"

namespace {

struct Registry {
  std::map<std::string, MTRouterModules::PresenterFactory> presenters;
  MTRouterModules::LoginFactory login;
  MTRouterModules::SetupFactory setup;
  MTRouterModules::FallbackFactory fallback;
  MTRouterModules::UserModeSwitchFactory userModeSwitch;
};

// Built on first use, so a registration made from another file's static initialiser finds it ready
// whatever the start order.
Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void MTRouterModules::registerPresenterClass(const std::string& name, PresenterFactory factory) {
  // A second registration under the same name replaces the first.
  registry().presenters[name] = std::move(factory);
}

std::vector<std::string> MTRouterModules::registeredPresenterClasses() {
  std::vector<std::string> names;
  // The map iterates in key order, which is what makes the result sorted.
  for (const auto& [name, factory] : registry().presenters) {
    if (factory) names.push_back(name);
  }
  return names;
}

bool MTRouterModules::hasPresenterClass(const std::string& name) { return registry().presenters.count(name) > 0; }

std::shared_ptr<MTAbstractPresenter> MTRouterModules::presenterWithConfiguredDependencies(const std::string& name) {
  auto it = registry().presenters.find(name);
  // An empty factory counts as unregistered here, because calling an empty std::function throws.
  if (it == registry().presenters.end() || !it->second) {
    if (registry().fallback) {
      foundation::Log::info("No module registered for ", name, "; its stand-in is shown");
      return registry().fallback(name);
    }
    foundation::Log::warning("No module registered for ", name);
    return nullptr;
  }
  return it->second();
}

void MTRouterModules::setFallbackFactory(FallbackFactory factory) { registry().fallback = std::move(factory); }

void MTRouterModules::setLoginPresenterFactory(LoginFactory factory) { registry().login = std::move(factory); }

std::shared_ptr<MTLoginPresenterProtocol> MTRouterModules::loginPresenter() {
  if (registry().login) return registry().login();
  return std::make_shared<MTStoredLoginPresenter>();
}

void MTRouterModules::setSetupPresenterFactory(SetupFactory factory) { registry().setup = std::move(factory); }

std::shared_ptr<MTSetupPresenterProtocol> MTRouterModules::setupPresenter() {
  return registry().setup ? registry().setup() : nullptr;
}

void MTRouterModules::setUserModeSwitchFactory(UserModeSwitchFactory factory) {
  registry().userModeSwitch = std::move(factory);
}

std::shared_ptr<MTUserModeSwitchProtocol> MTRouterModules::userModeSwitch() {
  return registry().userModeSwitch ? registry().userModeSwitch() : nullptr;
}

void MTRouterModules::reset() { registry() = Registry(); }
