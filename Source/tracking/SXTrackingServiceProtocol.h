/*
 * Declares what the hub needs from the event-tracking backend. After setup, page views take two
 * steps: the hub asks for the page name of a screen and reports the view only if it gets one.
 * User, merchant and session updates change the context, while the other tracking calls report
 * single events.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// The Spoorix event-tracking service behind the tracking hub.
class SXTrackingServiceProtocol {
 public:
  using ClickData = std::map<std::string, std::string>;

  virtual ~SXTrackingServiceProtocol() = default;
  virtual void SXSetupDebugConfigurationEnabled(bool debug, const std::string& clientId) = 0;
  virtual void SXDebugLog(bool enabled) = 0;
  // Takes the page name that SXPageNameForPageId returned, not a screen's class name.
  virtual void SXTrackKVViewControllerPage(const std::string& page) = 0;
  virtual void SXTrackClick(const std::string& widgetName, const std::string& contentName) = 0;
  virtual void SXTrackClick(const std::string& widgetName, const std::string& contentName,
                            const std::optional<ClickData>& data, std::uint64_t position,
                            const std::optional<std::string>& type) = 0;
  virtual void SXTrackExperiment(const std::string& experiment, const std::string& layer, const std::string& variant,
                                 std::uint64_t bucket) = 0;
  virtual void SXTrackPushShown(const std::string& widgetName) = 0;
  virtual void SXTrackPushOpened(const std::string& widgetName) = 0;
  virtual void SXTrackDeeplinkAlertShown(const std::string& widgetName) = 0;
  // An absent value is a valid argument and reaches the implementation as such; the same holds for
  // the merchant identifier.
  virtual void SXUpdateUserId(const std::optional<std::string>& userId) = 0;
  virtual void SXUpdateMerchantId(const std::optional<std::string>& merchantId) = 0;
  virtual void SXUpdateSessionWithReferralSource(const std::string& source,
                                                 const std::optional<std::string>& referralUrl) = 0;
  // The source is the text given earlier to SXUpdateSessionWithReferralSource; SXTrackingService
  // compares the two exactly.
  virtual void SXCleanupSessionWithReferralSource(const std::string& source) = 0;
  // Nothing for a page that is not reported.
  virtual std::optional<std::string> SXPageNameForPageId(const std::string& pageId) = 0;
};
