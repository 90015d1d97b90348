/*
 * Translates the hub's tracking calls into calls of the Spoorix library and decides the page name
 * of each screen. Setup prepares the device facts, starts the library and finally installs the
 * backend hooks. Clicks, push events and deeplink alerts all end in the same library call and
 * differ in event type and in which arguments are filled. The session methods start a new session
 * before they write its referral.
 */
#include "Source/tracking/SXTrackingService.h"

#include <algorithm>

#include "Source/shell/NSBundleRedemption.h"
#include "Source/shell/UIDeviceRedemption.h"
#include "Source/tracking/TrackingBackendHooks.h"
#include "metrics/KXDeviceFacts.h"
#include "metrics/KXMetrics.h"
#include "metrics/KXSpoorix.h"

// The extern declarations in the header give these constants external linkage, which const objects
// at namespace scope otherwise lack, so the header must stay included here.
const char* const kSXPageNameDealDetails = "deal_details";
const char* const kSXPageNameVoucherSearch = "voucher_search";
const char* const kSXPageNameUnpauseModal = "unpause_modal";
const char* const kSXPageNameUnpauseConfirmation = "unpause_confirmation";
const char* const kSXPageNameImpactReport = "impact_report";

namespace {

// Keeps absent data distinct from an empty map: the first stays absent, the second is still passed
// on as a JSON value.
std::optional<foundation::Json> clickData(const std::optional<SXTrackingServiceProtocol::ClickData>& data) {
  if (!data) return std::nullopt;
  return foundation::Json(*data);
}

// For events that have a widget but no content, data or type; their position is 0.
void trackEvent(const char* eventType, const std::string& widgetName) {
  KXSpoorix::createEventWithEventType(std::string(eventType), widgetName, std::nullopt, std::nullopt, 0, std::nullopt);
}

}  // namespace

// Keys are complete class names, including the "redemption." prefix where there is one, because
// the lookup compares whole strings. Several classes may share a page name: both dashboard
// controllers are reported as "dashboard".
SXTrackingService::SXTrackingService()
    : updatePrefix_("DEBUG"),
      applicationName_("ios-mobile-merchant"),
      platformName_("mobile-merchant"),
      vcToScreenMap_{
          {"MTLoginViewController", "login_screen"},
          {"KVLoginViewController", "login_screen"},
          {"KVDashboardViewController", "dashboard"},
          {"MTDashboardViewController", "dashboard"},
          {"MTOnboardingViewController", "onboarding"},
          {"MTPaymentHistoryViewController", "payment_history"},
          {"redemption.PaymentSummaryViewController", "payment_details"},
          {"redemption.ImpactReportViewController", kSXPageNameImpactReport},
          {"redemption.DealDetailViewController", kSXPageNameDealDetails},
          {"redemption.VoucherListViewController", kSXPageNameVoucherSearch},
          {"redemption.UnpauseViewController", kSXPageNameUnpauseModal},
          {"redemption.UnpauseSuccessViewController", kSXPageNameUnpauseConfirmation},
      },
      vcBlackList_{
          "KVRedemptionsCardViewController",
          "KVPaymentsCardViewController",
          "KVReviewsCardViewController",
          "KVBookingsCardViewController",
          "KVReviewsCardHalfViewController",
          "KVImpactReportCardViewController",
          "KVSupportFormViewController",
          "redemption.FilterOptionsViewController",
          "redemption.VoucherDetailViewController",
      } {}

void SXTrackingService::SXSetupDebugConfigurationEnabled(bool debug, const std::string& clientId) {
  // The records carry the system version the rest of the application sees.
  KXDeviceFacts facts = KXDeviceFacts::current();
  // Stored as a function, so the version is read when the library asks for it and not at setup.
  facts.systemVersion = [] { return UIDeviceRedemption::systemVersion(); };
  // The facts above are a local copy; the change takes effect only once it is handed back here,
  // which happens before the library is initialised.
  KXDeviceFacts::setCurrent(facts);
  KXMetrics::initMetricsLibrary();
  // Release builds keep the library's own prefix.
  if (debug) KXMetrics::updatePrefix(updatePrefix_);
  KXSpoorix::startSpoorixWithAppName(applicationName_, NSBundleRedemption::trackingVersion(), clientId, platformName_);
  KXSpoorix::updateCurrentChannel(std::string("main"));
  KXSpoorix::updateSessionAutoRenewal(300.0);
  // From now on the REST pipeline's timings and error lines go to the library.
  TrackingBackendHooks::install();
}

void SXTrackingService::SXDebugLog(bool enabled) { KXMetrics::setDebugEnabled(enabled); }

// The page name serves as both arguments of the library call. It is expected to be mapped already,
// since no lookup happens here.
void SXTrackingService::SXTrackKVViewControllerPage(const std::string& page) {
  KXSpoorix::createTrackingInitWithPageType(page, page);
}

// Sends the same event as the longer overload does with no data, position 0 and no type.
void SXTrackingService::SXTrackClick(const std::string& widgetName, const std::string& contentName) {
  KXSpoorix::createEventWithEventType(std::string("click"), widgetName, contentName, std::nullopt, 0, std::nullopt);
}

void SXTrackingService::SXTrackClick(const std::string& widgetName, const std::string& contentName,
                                     const std::optional<ClickData>& data, std::uint64_t position,
                                     const std::optional<std::string>& type) {
  KXSpoorix::createEventWithEventType(std::string("click"), widgetName, contentName, clickData(data), position, type);
}

void SXTrackingService::SXTrackExperiment(const std::string& experiment, const std::string& layer,
                                          const std::string& variant, std::uint64_t bucket) {
  KXSpoorix::createVelloxExperimentEvent(experiment, layer, variant, bucket);
}

void SXTrackingService::SXTrackPushShown(const std::string& widgetName) { trackEvent("push_shown", widgetName); }

void SXTrackingService::SXTrackPushOpened(const std::string& widgetName) { trackEvent("push_opened", widgetName); }

void SXTrackingService::SXTrackDeeplinkAlertShown(const std::string& widgetName) {
  trackEvent("deeplink_alert_shown", widgetName);
}

void SXTrackingService::SXUpdateUserId(const std::optional<std::string>& userId) {
  KXSpoorix::updateUserStatusWithUserID(userId);
}

void SXTrackingService::SXUpdateMerchantId(const std::optional<std::string>& merchantId) {
  KXSpoorix::updateUserStatusWithUserPermalink(merchantId);
  KXSpoorix::updateUserStatusWithMerchantID(merchantId);
}

// The new session comes first so that the source and URL are written to it and not to the one
// before. An absent URL is passed on as absent.
void SXTrackingService::SXUpdateSessionWithReferralSource(const std::string& source,
                                                          const std::optional<std::string>& referralUrl) {
  KXSpoorix::configureNewSession();
  KXSpoorix::updateSessionReferralSource(source);
  KXSpoorix::updateSessionReferralUrl(referralUrl);
}

// Ends a session's referral only if it came from the given source. With a current source of
// "push", calling this with "push" starts a new session marked "direct" without a URL, while
// calling it with "email" changes nothing. A missing session, referral or source also leaves
// everything as it is.
void SXTrackingService::SXCleanupSessionWithReferralSource(const std::string& source) {
  const auto session = KXMetrics::currentSessionObject();
  if (!session || !session->is_object()) return;
  const auto referral = session->find("referral");
  if (referral == session->end() || !referral->is_object()) return;
  // Looks at all entries and not just the source: a single value that is not text leaves the
  // session untouched. It also guarantees that reading the source as text below cannot fail.
  for (auto it = referral->begin(); it != referral->end(); ++it) {
    if (!it->is_string()) return;  // not a map of texts
  }
  const auto current = referral->find("source");
  if (current == referral->end()) return;
  if (current->get<std::string>() != source) return;
  KXSpoorix::configureNewSession();
  KXSpoorix::updateSessionReferralSource(std::string("direct"));
  KXSpoorix::updateSessionReferralUrl(std::nullopt);
}

// The skip list is consulted before the map, so it wins if a name is in both.
// "KVDashboardViewController" gives "dashboard", "KVPaymentsCardViewController" gives nothing, and
// a name found in neither is returned unchanged, so a new screen is reported under its class name
// until it is added to a table.
std::optional<std::string> SXTrackingService::SXPageNameForPageId(const std::string& pageId) {
  if (std::find(vcBlackList_.begin(), vcBlackList_.end(), pageId) != vcBlackList_.end()) return std::nullopt;
  auto mapped = vcToScreenMap_.find(pageId);
  if (mapped != vcToScreenMap_.end()) return mapped->second;
  return pageId;
}
