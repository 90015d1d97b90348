/*
 * Answers a deal-cap push by asking the back end for the deals whose cap can be raised and acting
 * on the first one. The background and foreground handlers stay silent when there is none, while a
 * tap says so in a banner. Each of the three checks the feature before it sends the request, and
 * each does its showing in the answer's callback, so nothing appears until the back end has
 * replied.
 */
#include "Source/notifications/DealCapPushManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVDealAPIClient.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/notifications/KVPushPresentationHelper.h"
#include "Source/shell/Feature.h"
#include "Source/shell/FeatureManager.h"
#include "Source/shell/MTNoticeBusiness.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/tracking/Tracking.h"

bool DealCapPushManager::isDealCapEnabled() const { return featureManager_.isFeatureEnabled(Feature::dealCap); }

void DealCapPushManager::fetchFirstIncreasableDeal(std::function<void(const std::optional<std::string>&)> done) {
  auto client = KVAPI::dealClient();
  if (!client) return;
  std::weak_ptr<PushManager> weak = weak_from_this();
  // Remembers who asked, since the login may change before the answer comes.
  const auto business = MTNoticeBusiness::current();
  client->getIncreasableDealsWithOnCompletion(
      [weak, done, business](const std::optional<KVDealAPIClient::Deals>& deals, const KVDealAPIClient::Error& error) {
        // The business before's deals are nothing to tell the one now logged in.
        if (!weak.lock() || !business.isCurrent()) return;
        // A failure, an empty list and a null first entry all come out as "no deal"; later entries
        // are not tried.
        if (error || !deals || deals->empty() || !deals->front()) {
          done(std::nullopt);
          return;
        }
        done(deals->front()->identifier());
      });
}

void DealCapPushManager::handleNotificationInBackground(const std::optional<foundation::Json>& userInfo,
                                                        const std::string& channel) {
  if (!isDealCapEnabled()) return;
  std::weak_ptr<PushManager> weak = weak_from_this();
  fetchFirstIncreasableDeal([weak, userInfo, channel](const std::optional<std::string>& deal) {
    auto self = weak.lock();
    if (!self || !deal) return;
    presentLocalNotificationNow(self->makeLocalNotification(userInfo, channel));
    // Recorded only once a notification has been handed over, not when the push arrives.
    Tracking::SXTrackPushShown(self->sxPushName());
  });
}

void DealCapPushManager::handleNotificationInForeground(const std::optional<foundation::Json>&,
                                                        const std::string& channel) {
  if (!isDealCapEnabled()) return;
  std::weak_ptr<PushManager> weak = weak_from_this();
  fetchFirstIncreasableDeal([weak, channel](const std::optional<std::string>& deal) {
    auto self = weak.lock();
    if (self && deal) self->showInAppBanner(channel);
  });
}

void DealCapPushManager::presentCapIncrease(const std::string& dealUUID,
                                            const std::shared_ptr<ui::ViewController>& from) {
  auto presenter = MTRouterModules::presenterWithConfiguredDependencies(kCapIncreasePresenter);
  if (!presenter) return;
  // The deal is set before the presenter's module is shown. A presenter that cannot take one is
  // shown without it.
  if (auto target = std::dynamic_pointer_cast<MTFeatureRefreshProtocol>(presenter)) target->setDealUUID(dealUUID);
  presentModuleOverViewController(presenter, from, true);
}

bool DealCapPushManager::handleNotificationTap(const std::string&) {
  auto router = MTFeatureRouterProtocol::sharedInstance();
  auto top = router ? router->activeModalViewController() : nullptr;
  if (!top) return false;
  if (!isDealCapEnabled()) return false;
  if (!KVPushPresentationHelper::userSeemsValid()) return false;
  // Reached only after all the checks, so a refused tap is not recorded as opened.
  trackPushOpened();
  std::weak_ptr<PushManager> weak = weak_from_this();
  // The callback holds the top controller strongly, so it still exists when the answer comes.
  fetchFirstIncreasableDeal([weak, top](const std::optional<std::string>& deal) {
    if (deal) {
      presentCapIncrease(*deal, top);
      return;
    }
    auto self = weak.lock();
    if (!self) return;
    // Says so, without a vibration or a push-shown record (after the banner's notice, when it shows one).
    self->presentBanner(localized("dealcap_already_done"), "ic_sales_cap", [] {});
  });
  // The tap counts as handled before it is known whether a deal will be found.
  return true;
}
