/*
 * Declares one object that plays three parts: a static entry point for the application, the
 * delegate its own generators query while they build records, and the source of common user,
 * session and page objects for other record producers. Ownership runs one way: the facade holds
 * its generators strongly, while the file manager, event prefix and version providers are held
 * weakly and may disappear. Cached copies of the user, session and page sit beside the state they
 * come from and share its mutex, so a change to that state has to keep them in step.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "metrics/KXMetricsProtocols.h"
#include "metrics/KXOpenImpressionsHelper.h"
#include "metrics/KXSpoorixGeneratorProtocols.h"
#include "metrics/KXSpoorixRecordGeneratorDelegate.h"
#include "metrics/KXSpoorixWidgetProtocols.h"
#include "platform/foundation/Date.h"

// A forward declaration is enough here, since the injector is only taken by reference.
class KXSpoorixDependencyInjector;

// The Spoorix facade: the state every record carries (application, user, session, location,
// channel, current page) and the class operations through which the application reports page
// views, events, goals, experiments and impressions. Every class operation acts on the shared
// facade and does nothing before the library has been initialised.
class KXSpoorix : public KXSpoorixRecordGeneratorDelegate,
                  public KXCommonParametersProtocol,
                  public std::enable_shared_from_this<KXSpoorix> {
 public:
  // Builds the facade from the injector's generators and makes it the shared one.
  static std::shared_ptr<KXSpoorix> initWithInjetor(KXSpoorixDependencyInjector& injector);
  // Nothing (with a debug warning) before the library has been initialised.
  static std::shared_ptr<KXSpoorix> sharedInstance();
  // Afterwards the class operations do nothing again until initWithInjetor builds another facade.
  static void clearSharedInstance();

  // Sets the application's identity and opens a session. Until it is called, the getters for these
  // four values log a warning and return nothing.
  static void startSpoorixWithAppName(const std::string& appName, const std::string& appVersion,
                                      const std::string& clientId, const std::string& platform);
  // These three are independent: setting one leaves the others in place, so signing a user out
  // takes a call with no value for each one that was set.
  static void updateUserStatusWithUserID(const std::optional<std::string>& userID);
  static void updateUserStatusWithUserPermalink(const std::optional<std::string>& permalink);
  static void updateUserStatusWithMerchantID(const std::optional<std::string>& merchantID);
  static void locationDidUpdateWithCountry(const std::optional<std::string>& country,
                                           const std::optional<std::string>& division);
  static void updateCurrentChannel(const std::optional<std::string>& channel);
  static void configureNewSession();
  // Seconds without a page view after which the next page view opens a new session; 0, the
  // default, means never.
  static void updateSessionAutoRenewal(double seconds);
  static void updateSessionReferralSource(const std::optional<std::string>& source);
  static void updateSessionReferralUrl(const std::optional<std::string>& url);

  // Page views.
  static void createTrackingInitWithPageType(const std::optional<std::string>& pageType,
                                             const std::optional<std::string>& pageURL);
  // Convenience form for pages that know their own type and url; the same checks apply.
  static void createTrackingInitWithTrackeablePage(const KXSpoorixTrackeablePageProtocol& page);

  // Events.
  static void createEventWithEventType(const std::optional<std::string>& eventType,
                                       const std::optional<std::string>& widgetName,
                                       const std::optional<std::string>& contentName,
                                       const std::optional<foundation::Json>& contentData,
                                       std::uint64_t contentPosition,
                                       const std::optional<std::string>& contentType);
  // Here both sides are objects; the next two overloads mix an object on one side with plain
  // values on the other.
  static void createEventWithEventType(const std::optional<std::string>& eventType,
                                       const KXSpoorixWidgetProtocol& widget,
                                       const KXSpoorixWidgetContentProtocol& content);
  static void createEventWithEventType(const std::optional<std::string>& eventType,
                                       const KXSpoorixWidgetProtocol& widget,
                                       const std::optional<std::string>& contentName,
                                       const std::optional<foundation::Json>& contentData,
                                       std::uint64_t contentPosition,
                                       const std::optional<std::string>& contentType);
  static void createEventWithEventType(const std::optional<std::string>& eventType,
                                       const std::optional<std::string>& widgetName,
                                       const KXSpoorixWidgetContentProtocol& content);

  // Written only with deal id, option id, quantity and value; the order id may be text or a number.
  static void createPurchaseGoalWithDealID(const std::optional<std::string>& dealID,
                                           const std::optional<std::string>& dealPermalink,
                                           const std::optional<foundation::Json>& orderID,
                                           const std::optional<std::string>& parentOrderID,
                                           const std::optional<std::string>& optionID,
                                           const std::optional<foundation::Json>& quantity,
                                           const std::optional<foundation::Json>& value);
  // Passes experiment, layer, variant and bucket to the event generator unchecked and writes the
  // result at once.
  static void createVelloxExperimentEvent(const std::optional<std::string>& experiment,
                                          const std::optional<std::string>& layer,
                                          const std::optional<std::string>& variant, std::uint64_t bucket);

  // Impressions: ids are handed to the caller; nothing is written before the close.
  static std::optional<std::string> createImpression();
  // Returns the new widget's id, or nothing when the impression is not open. Keep the id: contents
  // are added by widget id, not by impression id.
  static std::optional<std::string> addWidgetWithWidgetName(const std::string& widgetName,
                                                            const std::string& impressionID);
  // Uses only the object's name; its contents have to be added separately with the returned id.
  static std::optional<std::string> addWidgetWithWidgetObject(const KXSpoorixWidgetProtocol& widget,
                                                              const std::string& impressionID);
  // Call it between adding the widget and closing its impression; content for an unknown widget id
  // is dropped.
  static void addContentToWidgetID(const std::string& widgetID, const std::optional<std::string>& contentName,
                                   const std::optional<foundation::Json>& contentData,
                                   std::uint64_t contentPosition, std::uint64_t contentTypePosition,
                                   const std::optional<std::string>& contentType);
  // Deprecated form without a type position (0).
  static void addContentToWidgetID(const std::string& widgetID, const std::optional<std::string>& contentName,
                                   const std::optional<foundation::Json>& contentData,
                                   std::uint64_t contentPosition, const std::optional<std::string>& contentType);
  static void addContentToWidgetID(const std::string& widgetID, const KXSpoorixWidgetContentProtocol& content);
  // Writes the impression with the widgets and contents gathered so far. An absent or unknown id
  // writes nothing.
  static void closeImpressionWithID(const std::optional<std::string>& impressionID);

  // Public because std::make_shared has to reach it. An object built this way has no generators,
  // so use initWithInjetor to get one that can produce records.
  KXSpoorix() = default;

  // The page view proper and the renewal check.
  void trackPageWithType(const std::optional<std::string>& pageType, const std::optional<std::string>& pageURL);
  // May replace the session id, so trackPageWithType calls it before building the page's record.
  // It also stamps the page time, so an extra call counts as a page view.
  void sessionAutoRenewal();
  // Replaces the id source on this facade only. Unlike the operations above it is an instance
  // method and does not look up the shared one.
  void updateIdGenerator(std::shared_ptr<KXMetricsIDGeneratorProtocol> generator);

  // Getters (a debug warning when read unset).
  std::optional<std::string> appName() override;
  std::optional<std::string> appVersion() override;
  std::optional<std::string> platform() override;
  std::optional<std::string> clientId() override;
  std::optional<std::string> locationCountry() override;
  std::optional<std::string> locationDivision() override;
  std::optional<std::string> currentChannel() override;
  std::optional<std::string> sessionID();
  // From here on the getters return absent values without logging.
  std::optional<std::string> currentUserID();
  std::optional<std::string> currentUserPermalink();
  std::optional<std::string> currentMerchantID();
  std::optional<std::string> sessionReferralSource();
  std::optional<std::string> sessionReferralUrl();
  double sessionRenewalTimeOut();
  foundation::Date lastPageTrackTime();
  // Holds a count despite its name: 1 on the first launch, 2 on the second. firstInstall() turns
  // it into a yes or no.
  std::int32_t isThisFirstInstall();
  std::shared_ptr<KXOpenImpressionsHelper> openImpressionsHelper() { return openImpressionsHelper_; }

  // KXSpoorixRecordGeneratorDelegate
  std::optional<std::string> parentEventID() override;
  // May be null, either because the injector's generator had already expired or because a null one
  // was set.
  std::shared_ptr<KXMetricsIDGeneratorProtocol> idGenerator() override;
  std::string suiteVersion() override;
  std::optional<std::string> prefixForEventName() override;
  int firstInstall() override;
  int numberOfAppHasBeenStartedUp() override;
  KXSpoorixDictionary userDictionary() override;
  KXSpoorixDictionary sessionDictionary() override;
  // The page of the last tracked page view, or nothing before the first one.
  std::optional<KXSpoorixDictionary> currentPageDictionary() override;

  // KXCommonParametersProtocol
  std::optional<foundation::Json> userObject() override;
  // The three methods here return fresh copies; the shared forms after them return read-only
  // objects that several records can point to.
  std::optional<foundation::Json> sessionObject() override;
  std::optional<foundation::Json> pageObject() override;
  std::shared_ptr<const foundation::Json> sharedUserObject() override;
  std::shared_ptr<const foundation::Json> sharedSessionObject() override;
  std::shared_ptr<const foundation::Json> sharedPageObject() override;

 private:
  // Reads and raises the stored launch count, so it must run once per facade, during construction
  // by initWithInjetor.
  void checkFirstInstall();
  // Must be called with mutex_ held, as it writes sessionID_ without locking.
  void newSession();
  // Takes the record by value so that callers can move it in; call it after releasing mutex_.
  void writeRecord(KXSpoorixDictionary record);
  // Builds the event, remembers its id as the parent for the next one, and writes it.
  void trackEvent(const std::optional<std::string>& eventType, const std::optional<std::string>& widgetName,
                  const std::optional<std::string>& contentName, const std::optional<foundation::Json>& contentData,
                  std::uint64_t contentPosition, const std::optional<std::string>& contentType);
  std::optional<std::string> warnIfUnset(const std::optional<std::string>& value, const char* warning);

  // Recursive because the generators call the delegate methods, and some of these call further
  // getters, while an operation already holds it. A plain mutex would deadlock on the first such
  // call.
  std::recursive_mutex mutex_;
  std::optional<std::string> appName_, appVersion_, platform_, clientId_;
  std::shared_ptr<KXSpoorixTrackingInitGeneratorProtocol> trackingInitGenerator_;
  std::shared_ptr<KXSpoorixSessionGeneratorProtocol> sessionGenerator_;
  std::shared_ptr<KXSpoorixImpressionGeneratorProtocol> impressionGenerator_;
  std::shared_ptr<KXSpoorixWidgetGeneratorProtocol> widgetGenerator_;
  std::shared_ptr<KXSpoorixWidgetContentGeneratorProtocol> widgetContentGenerator_;
  std::shared_ptr<KXSpoorixEventGeneratorProtocol> eventGenerator_;
  std::shared_ptr<KXSpoorixUserGeneratorProtocol> userGenerator_;
  // Held strongly, unlike the providers below, and replaceable at run time through
  // updateIdGenerator.
  std::shared_ptr<KXMetricsIDGeneratorProtocol> idGenerator_;
  std::weak_ptr<KXEventNamePrefixProtocol> eventPrefixDelegate_;
  // Weak, so the facade does not keep the file manager alive; writeRecord locks it anew for each
  // record.
  std::weak_ptr<KXFileManagerProtocol> fileManager_;
  std::weak_ptr<KXMetricsLibraryVersionProtocol> versionDelegate_;
  std::optional<std::string> locationCountry_, locationDivision_;
  std::optional<std::string> currentUserID_, currentUserPermalink_, currentMerchantID_;
  std::int32_t isThisFirstInstall_ = 0;
  // Id of the last event made by trackEvent; purchase goals and experiments do not change it.
  std::optional<std::string> previusEventID_;
  std::optional<std::string> currentChannel_;
  // Taken from the "page" entry of the last page record. Whenever it changes, sharedPage_ has to
  // be reset with it.
  std::optional<KXSpoorixDictionary> currentPageObject_;
  // Holds impressions and widgets between their creation and the close; the operations reach it
  // under mutex_.
  std::shared_ptr<KXOpenImpressionsHelper> openImpressionsHelper_;
  foundation::Date lastPageTrackTime_;
  // The same moment on the run loop's uptime: the gap that renews a session is an interval.
  std::optional<double> lastPageTrackUptime_;
  // Compared with differences of lastPageTrackUptime_, so it is in seconds. Renewal happens only
  // while it is above 0.
  double sessionRenewalTimeOut_ = 0;
  // Starts as "direct", set by initWithInjetor, and stays across session changes until it is
  // updated.
  std::optional<std::string> sessionReferralSource_;
  std::optional<std::string> sessionReferralUrl_;
  std::optional<std::string> sessionID_;
  // The user object changes only with the user, the application's identity and the device facts:
  // built once per change instead of once per record.
  std::optional<KXSpoorixDictionary> cachedUser_;
  // The device facts generation cachedUser_ was built from; a different current number makes
  // userDictionary build it again.
  std::uint64_t cachedUserFacts_ = 0;
  // The objects as records take them, made again only when what they are made of changed.
  std::shared_ptr<const foundation::Json> sharedUser_;
  std::shared_ptr<const foundation::Json> sharedSession_;
  // The inputs sharedSession_ was built from. The setters do not reset that object; the difference
  // is noticed on the next read, so any new input to the session object needs its own entry here.
  std::optional<std::string> sharedSessionID_, sharedSessionSource_, sharedSessionUrl_;
  // Empty after each page view until a record first asks for the page.
  std::shared_ptr<const foundation::Json> sharedPage_;
};
