/*
 * Passes link-flow events on to the tracking service, which is looked up again for every event and
 * not kept, so an event with no service to take it is silently dropped.
 */
#include "Source/shell/router/DeeplinkTracker.h"

#include "Source/tracking/SXTrackingServiceProtocol.h"
#include "Source/tracking/Tracking.h"

namespace {

// Null when there is no hub or the hub has no service, so callers test the result; their shared
// pointer keeps the service alive during the call.
std::shared_ptr<SXTrackingServiceProtocol> service() {
  auto hub = Tracking::sharedInstance();
  return hub ? hub->sxService() : nullptr;
}

}  // namespace

void DeeplinkTracker::trackCancelChangeMerchantAction() const {
  if (auto sx = service()) sx->SXTrackClick(SXWidgetSwitchAccounts, "cancel");
}

// Reported under the same widget as the cancel choice; only the action text tells the two apart.
void DeeplinkTracker::trackContinueChangeMerchantAction() const {
  if (auto sx = service()) sx->SXTrackClick(SXWidgetSwitchAccounts, "continue");
}

void DeeplinkTracker::trackDeeplinkUnsupportedPath() const {
  if (auto sx = service()) sx->SXTrackDeeplinkAlertShown(SXWidgetUnsupportedPath);
}

void DeeplinkTracker::trackCantAccessDeeplinkMerchant() const {
  if (auto sx = service()) sx->SXTrackDeeplinkAlertShown(SXWidgetNoMerchantAccess);
}

void DeeplinkTracker::trackCantAccessDeeplinkScreen() const {
  if (auto sx = service()) sx->SXTrackDeeplinkAlertShown(SXWidgetNoScreenAccess);
}

void DeeplinkTracker::updateSessionWithReferralSource(const std::string& source,
                                                      const std::optional<std::string>& url) const {
  if (auto sx = service()) sx->SXUpdateSessionWithReferralSource(source, url);
}

void DeeplinkTracker::cleanupSessionWithReferralSource(const std::string& source) const {
  if (auto sx = service()) sx->SXCleanupSessionWithReferralSource(source);
}
