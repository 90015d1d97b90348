#include "Source/shell/MTNotificationManager.h"

#include "Source/shell/KVMessagesManagerProtocol.h"
#include "Source/shell/MTMerchantData.h"
#include "Source/shell/MTNoticeBusiness.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

void post(const char* name, std::any object = {}) {
  foundation::NotificationCenter::defaultCenter().post(name, std::move(object));
}

}  // namespace

void MTNotificationManager::postDashboardFeatureDidChangeNotificationAtIndex(std::size_t index) {
  post(MTDashboardFeatureDidChangeNotification, index);
}

void MTNotificationManager::postUserModeDidChangeNotification(bool adminMode) {
  foundation::Json mode = foundation::Json::object();
  mode[MTUserModeKey] = adminMode;
  post(MTUserModeDidChangeNotification, mode);
}

void MTNotificationManager::postBusinessNoticesDidEndNotification() {
  MTNoticeBusiness::endStretch();
  post(MTBusinessNoticesDidEndNotification);
}

// The old merchant's data goes before anyone hears of the change: what reloads on it then asks
// for the new merchant's figures instead of showing the old ones.
void MTNotificationManager::postMerchantDidChangeNotification() {
  MTMerchantData::shared().clearAll();
  postBusinessNoticesDidEndNotification();
  post(MTMerchantDidChangeNotification);
}

void MTNotificationManager::postUserDidSignOutNotification() {
  MTMerchantData::shared().clearAll();
  postBusinessNoticesDidEndNotification();
  // The next login fetches its marketplace messages at once: one left unanswered in this session
  // (an un-pause offer that never got its turn) comes again rather than hours later.
  KVMessagesManagerProtocol::forgetLastFetch();
  post(MTUserDidSignOutNotification);
}

void MTNotificationManager::postRedemptionFlowStrated() { post(MTRedemptionFlowStrated); }

void MTNotificationManager::postRedemptionFlowExited() { post(MTRedemptionFlowExited); }

void MTNotificationManager::postAppDidReceiveNotification() { post(MTAppDidReceiveNotification); }

void MTNotificationManager::postDashboardReadyNotification() { post(MTDashboardReadyNotification); }

void MTNotificationManager::postCleanupDeeplinkDataNotification() { post(MTCleanupDeeplinkDataNotification); }
