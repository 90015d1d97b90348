#include "Source/shell/MTFeatureRouterProtocol.h"

#include <mutex>

#include "Source/shell/KVStandInRouter.h"
#include "Source/uikit/Alert.h"

namespace {

std::shared_ptr<MTFeatureRouterProtocol>& installed() {
  static std::shared_ptr<MTFeatureRouterProtocol> router = std::make_shared<KVStandInRouter>();
  return router;
}

}  // namespace

MTFeatureRouterProtocol& MTFeatureRouterProtocol::sharedRouter() {
  static std::once_flag providerInstalled;
  std::call_once(providerInstalled, [] {
    // Alerts present on whichever router is installed when they are shown.
    Alert::setActiveModalViewControllerProvider([] { return sharedRouter().activeModalViewController(); });
  });
  return *installed();
}

void MTFeatureRouterProtocol::setShared(std::shared_ptr<MTFeatureRouterProtocol> router) {
  installed() = router ? std::move(router) : std::make_shared<KVStandInRouter>();
}
