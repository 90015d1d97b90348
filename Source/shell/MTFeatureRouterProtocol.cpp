/*
 * Holds the one installed router, starting with an MTFeatureRouter, and ties alerts to it the
 * first time the router is asked for.
 */
#include "Source/shell/MTFeatureRouterProtocol.h"

#include <mutex>

#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/uikit/Alert.h"

namespace {

std::shared_ptr<MTFeatureRouterProtocol>& installed() {
  static std::shared_ptr<MTFeatureRouterProtocol> router = MTFeatureRouter::create();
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

// Replacing the router drops this store's hold on the old one, so a reference from sharedRouter()
// should not be kept across the call; sharedInstance() shares ownership instead.
void MTFeatureRouterProtocol::setShared(std::shared_ptr<MTFeatureRouterProtocol> router) {
  installed() = router ? std::move(router) : MTFeatureRouter::create();
}

std::shared_ptr<MTFeatureRouterProtocol> MTFeatureRouterProtocol::sharedInstance() {
  // Called for its side effect: the alert provider gets installed on this path too.
  sharedRouter();
  return installed();
}
