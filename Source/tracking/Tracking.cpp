/*
 * Keeps the shared hub and forwards each static call to one of its two services. The hub sits in a
 * slot guarded by a mutex; ga() and sx() copy the service pointer out of it, and the call itself
 * runs without the lock. Configuring replaces the hub as a whole, so calls already under way
 * finish on the old services and later ones use the new.
 */
#include "Source/tracking/Tracking.h"

#include <mutex>
#include <utility>

namespace {

// A static inside a function is created on first use and in a thread-safe way, so the mutex and
// the slot below exist even when static initialisers elsewhere call the hub.
std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Tracking>& sharedSlot() {
  static std::shared_ptr<Tracking> instance;
  return instance;
}

}  // namespace

Tracking::Tracking(std::shared_ptr<GATrackingServiceProtocol> gaService,
                   std::shared_ptr<SXTrackingServiceProtocol> sxService)
    : gaService_(std::move(gaService)), sxService_(std::move(sxService)) {}

// Returns a copy made under the lock, so the caller's hub stays alive even if another thread
// replaces it.
std::shared_ptr<Tracking> Tracking::sharedInstance() {
  std::lock_guard lock(sharedMutex());
  return sharedSlot();
}

void Tracking::setSharedInstance(std::shared_ptr<Tracking> instance) {
  // Declared outside the locked block so that the previous hub is destroyed after the mutex is
  // released. The mutex is not recursive: a destructor that called the hub while it was held would
  // deadlock.
  std::shared_ptr<Tracking> released;
  {
    std::lock_guard lock(sharedMutex());
    released = std::exchange(sharedSlot(), std::move(instance));
  }
}

// The services of an existing hub are const and never swapped, so a reader sees either the old
// pair or the new one, never a mixture.
void Tracking::configure(std::shared_ptr<GATrackingServiceProtocol> gaService,
                         std::shared_ptr<SXTrackingServiceProtocol> sxService) {
  setSharedInstance(std::make_shared<Tracking>(std::move(gaService), std::move(sxService)));
}

// The returned pointer shares ownership, which keeps the service alive for the caller after the
// local hub pointer is gone.
std::shared_ptr<GATrackingServiceProtocol> Tracking::ga() {
  auto hub = sharedInstance();
  return hub ? hub->gaService() : nullptr;
}

std::shared_ptr<SXTrackingServiceProtocol> Tracking::sx() {
  auto hub = sharedInstance();
  return hub ? hub->sxService() : nullptr;
}

void Tracking::GASetupDebugConfigurationEnabled(bool debug) {
  if (auto service = ga()) service->GASetupDebugConfigurationEnabled(debug);
}

void Tracking::GAStartTrackerWithId(const std::string& trackingId, double dispacthInterval, bool dryRun,
                                    unsigned logLevel) {
  if (auto service = ga()) service->GAStartTrackerWithId(trackingId, dispacthInterval, dryRun, logLevel);
}

void Tracking::GASendAndSetScreenName(const std::string& screenName) {
  if (auto service = ga()) service->GASendAndSetScreenName(screenName);
}

void Tracking::GASendEventWithCategory(const std::string& category, const std::string& action,
                                       const std::optional<std::string>& label, std::optional<long long> value) {
  if (auto service = ga()) service->GASendEventWithCategory(category, action, label, value);
}

std::string Tracking::GAVersionInfo() {
  // A missing hub and a hub without this service look the same here; both give an empty pointer.
  auto service = ga();
  return service ? service->GAVersionInfo() : std::string();
}

void Tracking::SXSetupDebugConfigurationEnabled(bool debug, const std::string& clientId) {
  if (auto service = sx()) service->SXSetupDebugConfigurationEnabled(debug, clientId);
}

void Tracking::SXDebugLog(bool enabled) {
  if (auto service = sx()) service->SXDebugLog(enabled);
}

// Maps the class name first: "MTPaymentHistoryViewController" is sent as "payment_history", and a
// screen without a page name ends here.
void Tracking::SXTrackKVViewControllerPage(const std::string& pageId) {
  auto service = sx();
  if (!service) return;
  const auto pageName = service->SXPageNameForPageId(pageId);
  if (!pageName) return;
  // The service is fetched again, so if the hub was replaced in the meantime the view goes to the
  // current one, under the name the earlier one supplied; if it was removed, the view is dropped.
  if (auto current = sx()) current->SXTrackKVViewControllerPage(*pageName);
}

void Tracking::SXTrackClick(const std::string& widgetName, const std::string& contentName) {
  if (auto service = sx()) service->SXTrackClick(widgetName, contentName);
}

void Tracking::SXTrackClick(const std::string& widgetName, const std::string& contentName,
                            const std::optional<SXTrackingServiceProtocol::ClickData>& data, std::uint64_t position,
                            const std::optional<std::string>& type) {
  if (auto service = sx()) service->SXTrackClick(widgetName, contentName, data, position, type);
}

void Tracking::SXTrackExperiment(const std::string& experiment, const std::string& layer, const std::string& variant,
                                 std::uint64_t bucket) {
  if (auto service = sx()) service->SXTrackExperiment(experiment, layer, variant, bucket);
}

void Tracking::SXTrackPushShown(const std::string& widgetName) {
  if (auto service = sx()) service->SXTrackPushShown(widgetName);
}

void Tracking::SXTrackPushOpened(const std::string& widgetName) {
  if (auto service = sx()) service->SXTrackPushOpened(widgetName);
}

void Tracking::SXTrackDeeplinkAlertShown(const std::string& widgetName) {
  if (auto service = sx()) service->SXTrackDeeplinkAlertShown(widgetName);
}

// An absent identifier is forwarded like any other; only a missing hub or service stops the call.
void Tracking::SXUpdateUserId(const std::optional<std::string>& userId) {
  if (auto service = sx()) service->SXUpdateUserId(userId);
}

void Tracking::SXUpdateMerchantId(const std::optional<std::string>& merchantId) {
  if (auto service = sx()) service->SXUpdateMerchantId(merchantId);
}

void Tracking::SXUpdateSessionWithReferralSource(const std::string& source,
                                                 const std::optional<std::string>& referralUrl) {
  if (auto service = sx()) service->SXUpdateSessionWithReferralSource(source, referralUrl);
}

// The comparison with the current source is left to the service, so calling this does not
// necessarily change the session.
void Tracking::SXCleanupSessionWithReferralSource(const std::string& source) {
  if (auto service = sx()) service->SXCleanupSessionWithReferralSource(source);
}
