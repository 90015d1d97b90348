/*
 * Answers a tapped payment notice by opening the payment history: presented over the active modal
 * controller, or through the router on a pad.
 */
#include "Source/notifications/PaymentPushManager.h"

#include "Source/notifications/KVPushPresentationHelper.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/ui/Application.h"

bool PaymentPushManager::handleNotificationTap(const std::string&) {
  auto routerInstance = MTFeatureRouterProtocol::sharedInstance();
  auto top = routerInstance ? routerInstance->activeModalViewController() : nullptr;
  if (!top) return false;
  if (!KVPushPresentationHelper::userSeemsValid()) return false;
  // Tracked only past both checks, so a tap that returns false is not counted as an opened push.
  trackPushOpened();
  if (!ui::Application::shared().isPad()) {
    presentModuleOverViewController(MTRouterModules::presenterWithConfiguredDependencies("MTPaymentHistoryPresenter"),
                                    top, false);
  } else if (auto router = std::dynamic_pointer_cast<MTFeatureRouter>(routerInstance)) {
    router->presentPaymentViewControllerAnimated(true);
  }
  return true;
}
