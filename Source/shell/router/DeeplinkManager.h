#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/DeeplinkManagerProtocol.h"
#include "Source/shell/Feature.h"
#include "Source/shell/router/DeeplinkDependencyInjector.h"
#include "Source/shell/router/DeeplinkTracker.h"
#include "Source/shell/router/DeeplinkURLRouter.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/foundation/NotificationCenter.h"

class MTFeatureRouter;

// Turns marketplace links ("/merchant/center/...") into screens: owns the route table of the six
// link paths, checks the link (its host among the configured marketplace hosts, identifiers of
// the back end's shapes) and the user's access and support before asking the router to refresh
// or present a screen, holds a link that arrives logged out until the dashboard is shown, and
// switches merchant when a link names another one. Every link opens a referral session.
class DeeplinkManager : public DeeplinkManagerProtocol,
                        public MTSetupDelegateProtocol,
                        public std::enable_shared_from_this<DeeplinkManager> {
 public:
  static constexpr const char* kDealIdKey = "dealId";
  static constexpr const char* kMerchantKey = "mid";
  static constexpr const char* kUtmSourceKey = "utm_source";
  static constexpr const char* kReferrerUrlKey = "referrer_url";
  static constexpr const char* kMissingUtmSource = "missing_deeplink_utm_source";
  // The application's own scheme: "merchant-companion://merchant/center/deals".
  static constexpr const char* kApplicationScheme = "merchant-companion";

  // Made once and installed as the shared deep-link manager.
  static std::shared_ptr<DeeplinkManager> sharedInstance();
  // A new manager with its routes (not installed).
  static std::shared_ptr<DeeplinkManager> create();
  ~DeeplinkManager() override;

  void cleanupTrackingSession() override;
  void updateTrackingSessionForDeeplink(const std::string& url) override;
  bool handleDeeplinkURLWithUrl(const std::string& url) override;
  void dashboardReady();
  void cleanup();

  void showUnhandledDeeplinkAlert();
  void showNoScreenAccessAlert();
  void showNoMerchantAccessAlert();

  // The held link's "mid", for the login flow's merchant selection.
  std::optional<std::string> preselectedMerchant() const;
  void didFinishSetupWithMerchant(const std::shared_ptr<KVMerchant>& merchant,
                                  const std::shared_ptr<KVPlace>& place) override;
  void didFailSetupWithError(const std::shared_ptr<MTAbstractError>& error) override;

  static std::string removingFragment(const std::string& url);

  // --- link checks
  // The hosts whose links are taken: the merchant web sites of the configuration (the defaults
  // file's servers, the web host and the server override), or the ones set here instead.
  std::vector<std::string> marketplaceHosts() const;
  void setMarketplaceHosts(std::optional<std::vector<std::string>> hosts) { configuredHosts_ = std::move(hosts); }
  // An https link on a marketplace host answers itself; a link of the application's own scheme
  // answers the same path on the first marketplace host; anything else answers nothing.
  std::optional<std::string> universalLinkForURL(const std::string& url) const;
  static bool isDealIdentifier(const std::string& text);
  // The deal identifier of a link as the back end writes it (lower case); nothing for any
  // other shape.
  static std::optional<std::string> canonicalDealIdentifier(const std::string& text);
  static bool isMerchantPermalink(const std::string& text);

  const std::optional<std::string>& pendingDeeplink() const { return pendingDeeplink_; }
  const std::optional<std::string>& utmSource() const { return utmSource_; }
  const DeeplinkTracker& tracker() const { return tracker_; }
  const std::map<Feature, std::string>& featurePaths() const { return featurePaths_; }

 private:
  void setup();
  void addRoutes();
  bool routeForLoggedInUser(const std::string& url);
  bool runRoute(Feature feature, const DeeplinkURLRouter::Parameters& parameters);
  void startMerchantSwitch(const std::string& url, const std::string& mid);
  void answerAvailability(const std::string& url, const std::shared_ptr<MTSetupPresenterProtocol>& presenter,
                          const std::optional<std::string>& merchantIdentifier,
                          const std::optional<std::string>& merchantName,
                          const std::shared_ptr<MTAbstractError>& error);
  void observeDashboardReady();
  static std::shared_ptr<MTFeatureRouter> featureRouter();
  static bool isLoggedIn();

  DeeplinkURLRouter urlRouter_;
  std::map<Feature, std::string> featurePaths_;
  std::optional<std::string> utmSource_;
  std::optional<std::string> pendingDeeplink_;
  DeeplinkDependencyInjector dependencyInjector_;
  DeeplinkTracker tracker_;
  std::optional<std::vector<std::string>> configuredHosts_;
  foundation::ObserverToken cleanupObserver_;
  foundation::ObserverToken dashboardReadyObserver_;
  // The setup presenter of a switch under way (it reports to this manager, its delegate).
  std::shared_ptr<MTSetupPresenterProtocol> switchPresenter_;
};
