/*
 * Declares the Spoorix adapter together with the page names shared with other code. The
 * constructor fills fixed names and two tables; the setup method hands the names to the library,
 * and the page lookup reads the tables. Apart from these constants the class keeps no state:
 * session and user data go straight to the library.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Source/tracking/SXTrackingServiceProtocol.h"

// Page names that other parts of the application report too.
extern const char* const kSXPageNameDealDetails;          // "deal_details"
extern const char* const kSXPageNameVoucherSearch;        // "voucher_search"
extern const char* const kSXPageNameUnpauseModal;         // "unpause_modal"
extern const char* const kSXPageNameUnpauseConfirmation;  // "unpause_confirmation"
extern const char* const kSXPageNameImpactReport;         // "impact_report"

// The application's adapter to the Spoorix tracking library. It also decides which screens are
// reported as pages, and under which page name.
class SXTrackingService : public SXTrackingServiceProtocol {
 public:
  // Needs no arguments and does not touch the library; that waits for
  // SXSetupDebugConfigurationEnabled.
  SXTrackingService();

  // The accessors return references into this object, so they are valid only as long as the
  // service lives.
  const std::string& kSXUpdatePrefix() const { return updatePrefix_; }
  const std::string& kSXApplicationName() const { return applicationName_; }
  const std::string& kSXPlatformName() const { return platformName_; }
  const std::map<std::string, std::string>& vcToScreenMap() const { return vcToScreenMap_; }
  const std::vector<std::string>& vcBlackList() const { return vcBlackList_; }

  void SXSetupDebugConfigurationEnabled(bool debug, const std::string& clientId) override;
  void SXDebugLog(bool enabled) override;
  void SXTrackKVViewControllerPage(const std::string& page) override;
  void SXTrackClick(const std::string& widgetName, const std::string& contentName) override;
  void SXTrackClick(const std::string& widgetName, const std::string& contentName, const std::optional<ClickData>& data,
                    std::uint64_t position, const std::optional<std::string>& type) override;
  void SXTrackExperiment(const std::string& experiment, const std::string& layer, const std::string& variant,
                         std::uint64_t bucket) override;
  void SXTrackPushShown(const std::string& widgetName) override;
  void SXTrackPushOpened(const std::string& widgetName) override;
  void SXTrackDeeplinkAlertShown(const std::string& widgetName) override;
  void SXUpdateUserId(const std::optional<std::string>& userId) override;
  void SXUpdateMerchantId(const std::optional<std::string>& merchantId) override;
  void SXUpdateSessionWithReferralSource(const std::string& source, const std::optional<std::string>& referralUrl) override;
  // Starts a fresh session only when the current referral source equals the given one.
  void SXCleanupSessionWithReferralSource(const std::string& source) override;
  std::optional<std::string> SXPageNameForPageId(const std::string& pageId) override;

 private:
  // The fields are const, so after construction they can be read without a lock, and the object
  // cannot be assigned to.
  const std::string updatePrefix_;
  const std::string applicationName_;
  const std::string platformName_;
  // Matched by exact class name; a missing entry means the class name itself is the page name.
  const std::map<std::string, std::string> vcToScreenMap_;
  // Searched from front to back and checked before the map.
  const std::vector<std::string> vcBlackList_;
};
