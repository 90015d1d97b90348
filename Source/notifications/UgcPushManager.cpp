/*
 * Gives each review channel its notice text and turns a tap on the notice into the reviews list.
 * The channel name drives both: one mapping picks the localized text, another the segment the list
 * starts on. A phone gets the feedback screen presented over the active one, while a pad goes
 * through the router.
 */
#include "Source/notifications/UgcPushManager.h"

#include "Source/notifications/KVPushPresentationHelper.h"
#include "Source/notifications/NotivoManager.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/ui/Application.h"

std::optional<std::string> UgcPushManager::notificationText(const std::string& channel) {
  if (channel == NotivoManager::ugcHappyChannel()) return localized("feedback_notification_happy");
  if (channel == NotivoManager::ugcNeutralChannel()) return localized("feedback_notification_neutral");
  if (channel == NotivoManager::ugcSadChannel()) return localized("feedback_notification_sad");
  // With the base's defaults, no text here means no banner.
  return std::nullopt;
}

int UgcPushManager::initialSegmentForChannel(const std::string& channel) {
  if (channel == NotivoManager::ugcHappyChannel()) return 1;
  if (channel == NotivoManager::ugcSadChannel()) return 2;
  // The neutral channel lands here too, sharing the full list with unknown names.
  return 0;
}

bool UgcPushManager::handleNotificationTap(const std::string& channel) {
  auto routerInstance = MTFeatureRouterProtocol::sharedInstance();
  auto top = routerInstance ? routerInstance->activeModalViewController() : nullptr;
  // This check and the next precede trackPushOpened, so a refused tap is not recorded as opened.
  if (!top) return false;
  if (!KVPushPresentationHelper::userSeemsValid()) return false;
  trackPushOpened();
  const int segment = initialSegmentForChannel(channel);
  if (!ui::Application::shared().isPad()) {
    auto presenter = MTRouterModules::presenterWithConfiguredDependencies("FeedbackListPresenter");
    if (auto target = std::dynamic_pointer_cast<MTFeatureRefreshProtocol>(presenter)) target->setInitialSegment(segment);
    presentModuleOverViewController(presenter, top, false);
  } else if (auto router = std::dynamic_pointer_cast<MTFeatureRouter>(routerInstance)) {
    router->presentReviewsViewControllerAnimated(true, segment);
  }
  return true;
}
