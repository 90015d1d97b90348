#pragma once

#include <memory>

#include "Source/shell/router/MTRouterModules.h"

// Supplies the setup presenter the merchant switch drives (a new one on each call; none when the
// account subsystem has registered no setup flow).
class DeeplinkDependencyInjector {
 public:
  std::shared_ptr<MTSetupPresenterProtocol> createSetupPresenter() const { return MTRouterModules::setupPresenter(); }
};
