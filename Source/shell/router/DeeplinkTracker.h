#pragma once

#include <optional>
#include <string>

// Reports the link flow to the event-tracking service: the alerts a link leads to, the choice
// in the change-merchant alert, and the referral session each link opens. Nothing is sent
// before the tracking hub is configured.
class DeeplinkTracker {
 public:
  const std::string SXWidgetSwitchAccounts = "deeplink_switch_accounts";
  const std::string SXWidgetUnsupportedPath = "deeplink_unsupported_path";
  const std::string SXWidgetNoMerchantAccess = "deeplink_no_merchant_access";
  const std::string SXWidgetNoScreenAccess = "deeplink_no_screen_access";

  void trackCancelChangeMerchantAction() const;
  void trackContinueChangeMerchantAction() const;
  void trackDeeplinkUnsupportedPath() const;
  void trackCantAccessDeeplinkMerchant() const;
  void trackCantAccessDeeplinkScreen() const;
  void updateSessionWithReferralSource(const std::string& source, const std::optional<std::string>& url) const;
  void cleanupSessionWithReferralSource(const std::string& source) const;
};
