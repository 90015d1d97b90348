/*
 * Takes a link through checks in a fixed order: block, marketplace host, known route, merchant
 * shape, login, feature support and last the merchant it names. A link that passes goes through
 * the route table into runRoute, which checks the user's access and asks the router for the
 * screen. The shared state is pendingDeeplink_, which holds a link across a login or a merchant
 * switch; dashboardReady and didFinishSetupWithMerchant then hand it back to
 * handleDeeplinkURLWithUrl, so the checks run again in the new state. Callbacks hold the manager
 * weakly and do nothing once it is gone.
 */
#include "Source/shell/router/MTObservation.h"
#include "Source/shell/router/DeeplinkManager.h"

#include <regex>

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/FeatureManager.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/module/KVViewController.h"
#include "Source/shell/module/MTAbstractError.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/Uuid.h"

namespace {

std::string lowercase(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char above 127 can be.
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// --- creation

std::shared_ptr<DeeplinkManager> DeeplinkManager::sharedInstance() {
  // The cast fails when nothing is installed or when the installed manager is of another class; in
  // both cases a new manager takes its place.
  if (auto installed = std::dynamic_pointer_cast<DeeplinkManager>(DeeplinkManagerProtocol::sharedInstance())) {
    return installed;
  }
  auto manager = create();
  DeeplinkManagerProtocol::setShared(manager);
  return manager;
}

std::shared_ptr<DeeplinkManager> DeeplinkManager::create() {
  auto manager = std::make_shared<DeeplinkManager>();
  // Setup cannot move into the constructor: it calls weak_from_this, which gives an empty pointer
  // until make_shared has finished, and every callback would then find no manager.
  manager->setup();
  return manager;
}

DeeplinkManager::~DeeplinkManager() {
  mt_observation::remove(cleanupObserver_);
  mt_observation::remove(dashboardReadyObserver_);
}

void DeeplinkManager::setup() {
  // The placeholder name in ":dealId" must stay equal to kDealIdKey, under which runRoute looks
  // the value up.
  featurePaths_ = {{Feature::dashboard, "/merchant/center"},
                   {Feature::dealList, "/merchant/center/deals"},
                   {Feature::dealDetail, "/merchant/center/deals/:dealId"},
                   {Feature::UGC, "/merchant/center/customers"},
                   {Feature::paymentList, "/merchant/center/payments"},
                   {Feature::booking, "/merchant/center/appointments"}};
  std::weak_ptr<DeeplinkManager> weak = weak_from_this();
  cleanupObserver_ = mt_observation::add(
      MTCleanupDeeplinkDataNotification, [weak](const foundation::Notification&) {
        if (auto self = weak.lock()) self->cleanup();
      });
  urlRouter_.removeAllRoutes();
  addRoutes();
}

void DeeplinkManager::addRoutes() {
  std::weak_ptr<DeeplinkManager> weak = weak_from_this();
  // A new link path needs an entry in featurePaths_, in this list and in the switch of runRoute. A
  // feature listed here without a path makes at() throw, and one without a case ends in the
  // default, which answers false.
  for (Feature feature : {Feature::dashboard, Feature::dealList, Feature::dealDetail, Feature::UGC,
                          Feature::paymentList, Feature::booking}) {
    urlRouter_.addRoute(featurePaths_.at(feature), [weak, feature](const DeeplinkURLRouter::Parameters& parameters) {
      auto self = weak.lock();
      return self && self->runRoute(feature, parameters);
    });
  }
}

// --- link checks

std::vector<std::string> DeeplinkManager::marketplaceHosts() const {
  // Hosts set here replace the configured ones entirely, so an empty list refuses every link,
  // while no list at all falls back to the configuration.
  if (!configuredHosts_) return KVConfigurationManager::sharedMananger().merchantWebHosts();
  std::vector<std::string> hosts;
  // universalLinkForURL compares with a lower-case host, so a host set here in capitals would
  // otherwise not match.
  for (const auto& host : *configuredHosts_) hosts.push_back(lowercase(host));
  return hosts;
}

std::optional<std::string> DeeplinkManager::universalLinkForURL(const std::string& text) const {
  const auto url = foundation::Url::parse(text);
  if (!url || !url->isAbsolute()) return std::nullopt;
  const auto hosts = marketplaceHosts();
  if (url->scheme() == kApplicationScheme) {
    if (hosts.empty()) return std::nullopt;
    // "merchant-companion://merchant/center/deals" names the path "/merchant/center/deals".
    std::string path = url->host().empty() ? url->path() : "/" + url->host() + url->path();
    std::string link = "https://" + hosts.front() + path;
    if (url->query()) link += "?" + *url->query();
    if (url->fragment()) link += "#" + *url->fragment();
    return foundation::Url::parse(link) ? std::optional<std::string>(link) : std::nullopt;
  }
  if (url->scheme() != "https" || !url->user().empty()) return std::nullopt;
  const std::string host = lowercase(url->host());
  for (const auto& allowed : hosts) {
    // The whole host must be equal: a subdomain of a marketplace host does not match unless it is
    // listed itself.
    if (host == allowed) return text;
  }
  return std::nullopt;
}

bool DeeplinkManager::isDealIdentifier(const std::string& text) { return foundation::Uuid::parse(text).has_value(); }

std::optional<std::string> DeeplinkManager::canonicalDealIdentifier(const std::string& text) {
  // The back end knows its identifiers in lower case; a link may carry them in either.
  const auto uuid = foundation::Uuid::parse(text);
  return uuid ? std::optional<std::string>(uuid->lowercaseString()) : std::nullopt;
}

bool DeeplinkManager::isMerchantPermalink(const std::string& text) {
  static const std::regex shape("[a-z0-9]+(-[a-z0-9]+)*");
  // Groups of lower-case letters and digits joined by single hyphens: "shop-12" passes, while
  // "Shop", "-shop" and "shop--12" do not. The length is tested before the expression runs, which
  // bounds the matching work on a long text.
  return !text.empty() && text.size() <= 128 && std::regex_match(text, shape);
}

// --- handling

std::shared_ptr<MTFeatureRouter> DeeplinkManager::featureRouter() { return MTFeatureRouter::sharedRouter(); }

bool DeeplinkManager::isLoggedIn() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  if (!user || !user->token() || user->token()->empty()) return false;
  // A link given at launch can come once the stored login is back but before the router has put
  // the dashboard up: it waits for the dashboard like a link received logged out, instead of
  // opening over an empty window that the dashboard then covers.
  auto router = featureRouter();
  // With a token but no router the user counts as logged in. With a router, an automatic login
  // that has no result yet counts as not logged in, so the link is held.
  return !router || router->automaticLoginResult().value_or(false);
}

std::string DeeplinkManager::removingFragment(const std::string& text) {
  const auto url = foundation::Url::parse(text);
  if (!url || !url->fragment()) return text;
  const std::string marker = "#" + *url->fragment();
  std::string result = text;
  for (auto pos = result.find(marker); pos != std::string::npos; pos = result.find(marker)) result.erase(pos, marker.size());
  // The text is edited in place, so ".../deals?mid=shop#top" gives ".../deals?mid=shop". If the
  // shortened text no longer parses, the link is answered unchanged.
  return foundation::Url::parse(result) ? result : text;
}

// False does not always mean refused: it is also the answer when the link is held for the
// dashboard or waits for a merchant switch.
bool DeeplinkManager::handleDeeplinkURLWithUrl(const std::string& received) {
  // The newest link wins: one held earlier is forgotten even if the new one is then refused.
  // Callers that replay the held link must pass a copy, because this line would destroy the string
  // behind the reference.
  pendingDeeplink_.reset();
  // Nothing opens over a block, and nothing is asked for the link: it is dropped, said why.
  if (KVApplicationBlock::holds("a link")) return false;
  // Only marketplace links are taken; anything else is not even looked at further.
  const auto link = universalLinkForURL(received);
  if (!link) {
    foundation::Log::warning("Link refused: not a link of a marketplace host");
    showUnhandledDeeplinkAlert();
    return false;
  }
  const std::string url = removingFragment(*link);
  // Checked before the login, so that an unknown path is reported at once instead of being held
  // and refused after the user has logged in.
  if (!urlRouter_.canRouteURL(url)) {
    showUnhandledDeeplinkAlert();
    return false;
  }
  const auto query = DeeplinkURLRouter::queryParameters(url);
  // An empty "mid" passes here because routeForLoggedInUser treats it like a missing one and opens
  // the link for the current merchant.
  if (auto mid = query.find(kMerchantKey); mid != query.end() && !mid->second.empty() &&
                                           !isMerchantPermalink(mid->second)) {
    foundation::Log::warning("Link refused: its merchant is not of the permalink shape");
    showUnhandledDeeplinkAlert();
    return false;
  }
  if (!isLoggedIn()) {
    pendingDeeplink_ = url;
    observeDashboardReady();
    return false;
  }
  return routeForLoggedInUser(url);
}

bool DeeplinkManager::routeForLoggedInUser(const std::string& url) {
  FeatureManager features(KVConfigurationManager::sharedMananger(), ui::Application::shared().idiom());
  if (!features.hasSupportForFeature(Feature::deeplinking)) {
    showUnhandledDeeplinkAlert();
    return false;
  }
  const auto query = DeeplinkURLRouter::queryParameters(url);
  const auto mid = query.find(kMerchantKey);
  if (mid == query.end() || mid->second.empty()) return urlRouter_.routeURL(url);
  const auto permalink = KVConfigurationManager::sharedMananger().merchantPermalink();
  if (permalink && *permalink == mid->second) return urlRouter_.routeURL(url);
  startMerchantSwitch(url, mid->second);
  // The link has not been opened yet: the availability answer decides later whether it is routed,
  // dropped or put to the user.
  return false;
}

bool DeeplinkManager::runRoute(Feature feature, const DeeplinkURLRouter::Parameters& parameters) {
  // A block that came while the link waited (a merchant switch) holds it too.
  if (KVApplicationBlock::holds("a link")) return false;
  FeatureManager features(KVConfigurationManager::sharedMananger(), ui::Application::shared().idiom());
  // Access comes before support, so a user who lacks both is told about the missing access.
  if (!features.isUserWithAccessForFeature(feature)) {
    showNoScreenAccessAlert();
    return false;
  }
  if (!features.hasSupportForFeature(feature)) {
    showUnhandledDeeplinkAlert();
    return false;
  }
  auto router = featureRouter();
  if (!router) return false;
  switch (feature) {
    case Feature::dashboard:
      if (!router->isDashboardActive()) router->goToDashboardAnimated(true, true);
      break;
    case Feature::dealList:
      // The refresh answers false when the feature is not the active one; only then is a new modal
      // presented, so a repeated link does not stack the same screen twice. The cases below follow
      // the same pattern.
      if (!router->refreshDealsListIfActiveFeature()) router->presentDealsListCustomModalAnimated(true);
      break;
    case Feature::dealDetail: {
      const auto it = parameters.find(kDealIdKey);
      // The identifier reaches requests: only the back end's deal identifier shape is taken.
      const auto deal = it == parameters.end() ? std::nullopt : canonicalDealIdentifier(it->second);
      if (!deal) {
        foundation::Log::warning("Link refused: its deal identifier is not of the deal identifier shape");
        showUnhandledDeeplinkAlert();
        return false;
      }
      if (!router->refreshDealDetailsIfActiveFeatureForDeal(*deal)) {
        router->presentDealDetailsCustomModalForDeal(*deal, true);
      }
      break;
    }
    case Feature::UGC:
      if (!router->refreshFeedbacksIfActiveFeature()) router->presentFeedbacksCustomModalAnimated(true);
      break;
    case Feature::paymentList:
      if (!router->refreshPaymentListIfActiveFeature()) router->presentPaymentsCustomModalAnimated(true);
      break;
    case Feature::booking:
      if (!router->refreshBookingIfActiveFeature()) router->presentBookingCustomModalAnimated(true);
      break;
    default:
      return false;
  }
  return true;
}

void DeeplinkManager::observeDashboardReady() {
  // A second observer would overwrite the token of the first, which could then no longer be
  // removed.
  if (dashboardReadyObserver_.valid()) return;  // once, however many links wait
  std::weak_ptr<DeeplinkManager> weak = weak_from_this();
  dashboardReadyObserver_ = mt_observation::add(
      MTDashboardReadyNotification, [weak](const foundation::Notification&) {
        if (auto self = weak.lock()) self->dashboardReady();
      });
}

void DeeplinkManager::dashboardReady() {
  // Only this observation ends: the clean-up one stays, so a later logout still forgets a link.
  mt_observation::remove(dashboardReadyObserver_);
  // The token is cleared before the link is handled, because handling may hold a link again and
  // observeDashboardReady does nothing while the token is valid.
  dashboardReadyObserver_ = {};
  // "link" is a copy, which the call needs since it starts by resetting pendingDeeplink_.
  if (auto link = pendingDeeplink_) handleDeeplinkURLWithUrl(*link);
  pendingDeeplink_.reset();
}

void DeeplinkManager::cleanup() { pendingDeeplink_.reset(); }

// --- referral session

void DeeplinkManager::updateTrackingSessionForDeeplink(const std::string& url) {
  const auto query = DeeplinkURLRouter::queryParameters(url);
  const auto referrer = query.find(kReferrerUrlKey);
  const auto source = query.find(kUtmSourceKey);
  // Without a referrer the link itself is the referral address, and without a source the session
  // runs under kMissingUtmSource. For "...?utm_source=mail" the session is "mail" with the whole
  // link as its referral.
  const std::string referralUrl = referrer != query.end() ? referrer->second : url;
  utmSource_ = source != query.end() ? source->second : std::string(kMissingUtmSource);
  tracker_.updateSessionWithReferralSource(*utmSource_, referralUrl);
}

void DeeplinkManager::cleanupTrackingSession() {
  // utmSource_ doubles as the mark of an open session: it is set when one starts and cleared here,
  // so a second clean-up does nothing.
  if (!utmSource_) return;
  tracker_.cleanupSessionWithReferralSource(*utmSource_);
  utmSource_.reset();
}

// --- alerts

void DeeplinkManager::showUnhandledDeeplinkAlert() {
  tracker_.trackDeeplinkUnsupportedPath();
  Alert::showAlertWithTitle(KVLocalizedString("deeplink_cant_handle_path_title"), KVLocalizedString("deeplink_cant_handle_path_message"),
                            KVLocalizedString("general_general_ok"));
}

void DeeplinkManager::showNoScreenAccessAlert() {
  tracker_.trackCantAccessDeeplinkScreen();
  Alert::showAlertWithTitle(KVLocalizedString("deeplink_no_access_title"), KVLocalizedString("deeplink_cant_access_screen_message"),
                            KVLocalizedString("general_general_ok"));
}

// Also the answer when no setup presenter exists and when a setup failure has no active screen to
// appear on.
void DeeplinkManager::showNoMerchantAccessAlert() {
  tracker_.trackCantAccessDeeplinkMerchant();
  Alert::showAlertWithTitle(KVLocalizedString("deeplink_no_access_title"), KVLocalizedString("deeplink_cant_change_merchant_message"),
                            KVLocalizedString("general_general_ok"));
}

// --- merchant switch

std::optional<std::string> DeeplinkManager::preselectedMerchant() const {
  if (!pendingDeeplink_) return std::nullopt;
  const auto query = DeeplinkURLRouter::queryParameters(*pendingDeeplink_);
  const auto mid = query.find(kMerchantKey);
  if (mid == query.end()) return std::nullopt;
  // An empty value is passed on as it is, unlike in routeForLoggedInUser, so the caller has to
  // tell an empty text from no value.
  return mid->second;
}

void DeeplinkManager::startMerchantSwitch(const std::string& url, const std::string& mid) {
  auto presenter = dependencyInjector_.createSetupPresenter();
  if (!presenter) {
    showNoMerchantAccessAlert();
    return;
  }
  presenter->setDelegate(weak_from_this());
  std::weak_ptr<DeeplinkManager> weak = weak_from_this();
  presenter->checkAvailabilitySelectionForMerchant(
      mid, true,
      [weak, url, presenter](std::optional<std::string> identifier, std::optional<std::string> name,
                             std::shared_ptr<MTAbstractError> error) {
        if (auto self = weak.lock()) self->answerAvailability(url, presenter, identifier, name, error);
      });
}

void DeeplinkManager::answerAvailability(const std::string& url,
                                         const std::shared_ptr<MTSetupPresenterProtocol>& presenter,
                                         const std::optional<std::string>& merchantIdentifier,
                                         const std::optional<std::string>& merchantName,
                                         const std::shared_ptr<MTAbstractError>& error) {
  // The cases go from failure to question: an error, no merchant found, the merchant already
  // selected, no right to switch, and only then the alert that asks the user.
  if (error) {
    didFailSetupWithError(error);
    return;
  }
  if (!merchantIdentifier || merchantIdentifier->empty()) {
    showNoMerchantAccessAlert();
    pendingDeeplink_.reset();
    return;
  }
  auto& configuration = KVConfigurationManager::sharedMananger();
  const auto current = configuration.merchantIdentifier();
  if (current && *current == *merchantIdentifier) {
    // The permalink can differ or be missing although the identifier is the current one. Routing
    // directly avoids routeForLoggedInUser, which would compare the permalink again and start
    // another switch.
    urlRouter_.routeURL(url);
    return;
  }
  if (!configuration.isUserInAdminMode() && !configuration.isUserRedemptionOnly()) {
    showNoMerchantAccessAlert();
    pendingDeeplink_.reset();
    return;
  }
  std::weak_ptr<DeeplinkManager> weak = weak_from_this();
  const std::string message = KVFormat::format(KVLocalizedString("deeplink_change_merchant_message"),
                                               {configuration.merchantName().value_or(""), merchantName.value_or("")});
  // A copy for the alert's callback, which runs after the referenced parameter may be gone.
  const std::string identifier = *merchantIdentifier;
  Alert::showAlertWithTitle(
      KVLocalizedString("deeplink_change_merchant_title"), message, KVLocalizedString("general_general_cancel"),
      [weak] {
        if (auto self = weak.lock()) {
          self->tracker_.trackCancelChangeMerchantAction();
          self->pendingDeeplink_.reset();
        }
      },
      std::vector<std::string>{KVLocalizedString("general_continue")},
      [weak, url, presenter, identifier](long, const std::string&) {
        auto self = weak.lock();
        if (!self) return;
        self->tracker_.trackContinueChangeMerchantAction();
        // The link and the presenter are stored before the selection starts, because
        // didFinishSetupWithMerchant releases the presenter and replays the link from
        // pendingDeeplink_.
        self->pendingDeeplink_ = url;
        self->switchPresenter_ = presenter;  // it reports back to this manager
        presenter->setNoUISelection(true);
        presenter->didSelectMerchantWithIdentifier(identifier);
      });
}

void DeeplinkManager::didFinishSetupWithMerchant(const std::shared_ptr<KVMerchant>&, const std::shared_ptr<KVPlace>&) {
  switchPresenter_.reset();
  auto router = featureRouter();
  std::weak_ptr<DeeplinkManager> weak = weak_from_this();
  // The link goes through all checks again, now against the new merchant: its "mid" should match
  // the permalink, so it is routed without a second question.
  auto replay = [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (auto link = self->pendingDeeplink_) self->handleDeeplinkURLWithUrl(*link);
    self->pendingDeeplink_.reset();
  };
  if (router) {
    // The replay is handed to the router to run with the move to the dashboard, so the link's
    // screen is not opened first and then covered. Without a router it runs at once.
    router->goToDashboardAnimated(true, false, replay);
  } else {
    replay();
  }
}

// Reached both as the presenter's delegate and from answerAvailability. The error is shown on the
// active modal if that is a KVViewController; otherwise the general alert stands in for it. Either
// way the link is forgotten, so a later dashboard does not retry the failed switch.
void DeeplinkManager::didFailSetupWithError(const std::shared_ptr<MTAbstractError>& error) {
  switchPresenter_.reset();
  auto router = featureRouter();
  auto active = router ? std::dynamic_pointer_cast<KVViewController>(router->activeModalViewController()) : nullptr;
  if (active && error) {
    active->showError(*error);
  } else {
    showNoMerchantAccessAlert();
  }
  pendingDeeplink_.reset();
}
