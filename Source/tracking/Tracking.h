#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Source/tracking/GATrackingServiceProtocol.h"
#include "Source/tracking/SXTrackingServiceProtocol.h"

// The one place through which the application reports usage: operations beginning with GA reach
// the analytics service, those beginning with SX the Spoorix service. Until start-up has
// configured the hub every operation does nothing (events are dropped, not queued), and so does
// an operation whose service is absent.
class Tracking {
 public:
  Tracking(std::shared_ptr<GATrackingServiceProtocol> gaService, std::shared_ptr<SXTrackingServiceProtocol> sxService);

  const std::shared_ptr<GATrackingServiceProtocol>& gaService() const { return gaService_; }
  const std::shared_ptr<SXTrackingServiceProtocol>& sxService() const { return sxService_; }

  // The configured hub, or nothing.
  static std::shared_ptr<Tracking> sharedInstance();
  static void setSharedInstance(std::shared_ptr<Tracking> instance);
  // A new hub with both services becomes the shared one.
  static void configure(std::shared_ptr<GATrackingServiceProtocol> gaService,
                        std::shared_ptr<SXTrackingServiceProtocol> sxService);

  static void GASetupDebugConfigurationEnabled(bool debug);
  static void GAStartTrackerWithId(const std::string& trackingId, double dispacthInterval, bool dryRun,
                                   unsigned logLevel);
  static void GASendAndSetScreenName(const std::string& screenName);
  static void GASendEventWithCategory(const std::string& category, const std::string& action,
                                      const std::optional<std::string>& label = std::nullopt,
                                      std::optional<long long> value = std::nullopt);
  // "" while unconfigured.
  static std::string GAVersionInfo();

  static void SXSetupDebugConfigurationEnabled(bool debug, const std::string& clientId);
  static void SXDebugLog(bool enabled);
  // A page view for a screen's class name ("KVDashboardViewController",
  // "redemption.DealDetailViewController"), under the page name the Spoorix service maps it to;
  // nothing for a screen on its skip list.
  static void SXTrackKVViewControllerPage(const std::string& pageId);
  static void SXTrackClick(const std::string& widgetName, const std::string& contentName);
  static void SXTrackClick(const std::string& widgetName, const std::string& contentName,
                           const std::optional<SXTrackingServiceProtocol::ClickData>& data, std::uint64_t position,
                           const std::optional<std::string>& type);
  static void SXTrackExperiment(const std::string& experiment, const std::string& layer, const std::string& variant,
                                std::uint64_t bucket);
  static void SXTrackPushShown(const std::string& widgetName);
  static void SXTrackPushOpened(const std::string& widgetName);
  static void SXTrackDeeplinkAlertShown(const std::string& widgetName);
  static void SXUpdateUserId(const std::optional<std::string>& userId);
  static void SXUpdateMerchantId(const std::optional<std::string>& merchantId);
  static void SXUpdateSessionWithReferralSource(const std::string& source, const std::optional<std::string>& referralUrl);
  static void SXCleanupSessionWithReferralSource(const std::string& source);

 private:
  static std::shared_ptr<GATrackingServiceProtocol> ga();
  static std::shared_ptr<SXTrackingServiceProtocol> sx();

  const std::shared_ptr<GATrackingServiceProtocol> gaService_;
  const std::shared_ptr<SXTrackingServiceProtocol> sxService_;
};
