/*
 * Sets out the interfaces through which tracking records are built, so that callers need not know
 * the concrete generators. The parts fit together from the inside out: content is made first,
 * merged into a widget with addContent, and the widget is then appended to an impression with
 * addWidget. Page, event, session and user records come from their own interfaces. Everything is
 * passed as KXSpoorixDictionary, with optional arguments for values that may be absent.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "metrics/KXSpoorixDictionary.h"
#include "metrics/KXSpoorixWidgetProtocols.h"

class KXSpoorixTrackingInitGeneratorProtocol {
 public:
  // Virtual, as in the interfaces below, so that deleting through the interface runs the
  // destructor of the concrete class.
  virtual ~KXSpoorixTrackingInitGeneratorProtocol() = default;
  // Also advances the page sequence and makes this page the parent of the next one.
  virtual KXSpoorixDictionary createTrackingInitWithPageType(const std::string& pageType,
                                                             const std::string& pageURL) = 0;
  // Does not change the sequence, being const; only creating a page record moves it on.
  virtual std::uint32_t sequence() const = 0;
};

class KXSpoorixEventGeneratorProtocol {
 public:
  virtual ~KXSpoorixEventGeneratorProtocol() = default;
  // Event type, widget name and content name share one type, so the compiler accepts them in the
  // wrong order. Check the order at each call.
  virtual KXSpoorixDictionary createEventWithEventType(
      const std::optional<std::string>& eventType, const std::optional<std::string>& widgetName,
      const std::optional<std::string>& contentName, const std::optional<foundation::Json>& contentData,
      std::uint64_t contentPosition, const std::optional<std::string>& contentType) = 0;
  // Order id, quantity and value are JSON, so a caller can pass numbers or text; the deal, parent
  // order and option ids are text only.
  virtual KXSpoorixDictionary createPurchaseGoalWithDealID(
      const std::optional<std::string>& dealID, const std::optional<std::string>& dealPermalink,
      const std::optional<foundation::Json>& orderID, const std::optional<std::string>& parentOrderID,
      const std::optional<std::string>& optionID, const std::optional<foundation::Json>& quantity,
      const std::optional<foundation::Json>& value) = 0;
  virtual KXSpoorixDictionary createVelloxExperimentEvent(const std::optional<std::string>& experiment,
                                                          const std::optional<std::string>& layer,
                                                          const std::optional<std::string>& variant,
                                                          std::uint64_t bucket) = 0;
};

class KXSpoorixImpressionGeneratorProtocol {
 public:
  virtual ~KXSpoorixImpressionGeneratorProtocol() = default;
  // Takes no arguments: widgets are put in afterwards through addWidget. Finish a widget before
  // adding it, since builders hold values and not references, and later changes to the caller's
  // widget do not reach the impression.
  virtual KXSpoorixDictionary createImpression() = 0;
  // Appends the widget to the impression's "widgets" list (creating the list).
  virtual void addWidget(const KXSpoorixDictionary& widget, KXSpoorixDictionary& impression) = 0;
};

class KXSpoorixSessionGeneratorProtocol {
 public:
  virtual ~KXSpoorixSessionGeneratorProtocol() = default;
  // The session id is supplied by the caller, so keeping it the same over a session is the
  // caller's task.
  virtual KXSpoorixDictionary createSessionWithSessionID(const std::optional<std::string>& sessionID,
                                                         const std::optional<std::string>& referralSource,
                                                         const std::optional<std::string>& referralUrl) = 0;
};

class KXSpoorixUserGeneratorProtocol {
 public:
  virtual ~KXSpoorixUserGeneratorProtocol() = default;
  virtual KXSpoorixDictionary createUserObjectWithUserID(const std::optional<std::string>& userID,
                                                         const std::optional<std::string>& platformIdentifier) = 0;
  // The overloads differ only in the number of arguments. In the longer one the permalink and
  // merchant id sit between the user id and the platform identifier, so adding arguments at the
  // end of a shorter call would put the platform identifier in the permalink's place.
  virtual KXSpoorixDictionary createUserObjectWithUserID(const std::optional<std::string>& userID,
                                                         const std::optional<std::string>& permalink,
                                                         const std::optional<std::string>& merchantID,
                                                         const std::optional<std::string>& platformIdentifier) = 0;
  virtual std::string userAgent() = 0;
  virtual std::string phoneCarrier() = 0;
  virtual std::string hardwarePlatform() = 0;
};

class KXSpoorixWidgetContentGeneratorProtocol {
 public:
  virtual ~KXSpoorixWidgetContentGeneratorProtocol() = default;
  // Carries two separate positions side by side, both plain unsigned numbers, so swapping them
  // compiles without complaint.
  virtual KXSpoorixDictionary createWidgetContentWithContentName(
      const std::optional<std::string>& contentName, const std::optional<foundation::Json>& contentData,
      std::uint64_t contentPosition, std::uint64_t contentTypePosition,
      const std::optional<std::string>& contentType) = 0;
  // Takes the values from an object instead of single arguments. The object is passed as a const
  // reference and need only live for the call.
  virtual KXSpoorixDictionary createWidgetContentWithContentObject(
      const KXSpoorixWidgetContentProtocol& contentObject) = 0;
};

class KXSpoorixWidgetGeneratorProtocol {
 public:
  virtual ~KXSpoorixWidgetGeneratorProtocol() = default;
  // Starts a widget from a name alone; its contents follow through addContent, which takes the
  // content by value so that a caller who is done with it can move it in.
  virtual KXSpoorixDictionary createWidgetWithName(const std::string& name) = 0;
  virtual KXSpoorixDictionary createWidgetWithWidgetObject(const KXSpoorixWidgetProtocol& widgetObject) = 0;
  // Merges the content into the widget's list and its first and last positions.
  virtual void addContent(KXSpoorixDictionary content, KXSpoorixDictionary& widget) = 0;
};
