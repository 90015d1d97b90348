/*
 * Declares the generator that turns plain arguments, together with context from a delegate, into
 * finished event, goal and experiment records. Create it with initWithDelegate, test the result
 * for null, then call the create methods in any order, as none depends on an earlier one. Records
 * are returned by value, so the caller may add to one without affecting the generator.
 */
#pragma once

#include <memory>

#include "metrics/KXSpoorixGeneratorProtocols.h"
#include "metrics/KXSpoorixRecordGeneratorDelegate.h"

// Builds event ("spoorix"), purchase-goal and experiment records.
class KXSpoorixEventGenerator : public KXSpoorixEventGeneratorProtocol {
 public:
  // Gives null for an expired delegate.
  static std::shared_ptr<KXSpoorixEventGenerator> initWithDelegate(
      const std::weak_ptr<KXSpoorixRecordGeneratorDelegate>& delegate);
  // Public because std::make_shared needs to reach it. It does not check the delegate, so a
  // generator built directly from an expired one returns empty records.
  explicit KXSpoorixEventGenerator(std::weak_ptr<KXSpoorixRecordGeneratorDelegate> delegate);

  KXSpoorixDictionary createEventWithEventType(const std::optional<std::string>& eventType,
                                               const std::optional<std::string>& widgetName,
                                               const std::optional<std::string>& contentName,
                                               const std::optional<foundation::Json>& contentData,
                                               std::uint64_t contentPosition,
                                               const std::optional<std::string>& contentType) override;
  // The order id is JSON so that it can arrive as a number or as text; a number is turned into
  // text in the record.
  KXSpoorixDictionary createPurchaseGoalWithDealID(const std::optional<std::string>& dealID,
                                                   const std::optional<std::string>& dealPermalink,
                                                   const std::optional<foundation::Json>& orderID,
                                                   const std::optional<std::string>& parentOrderID,
                                                   const std::optional<std::string>& optionID,
                                                   const std::optional<foundation::Json>& quantity,
                                                   const std::optional<foundation::Json>& value) override;
  KXSpoorixDictionary createVelloxExperimentEvent(const std::optional<std::string>& experiment,
                                                  const std::optional<std::string>& layer,
                                                  const std::optional<std::string>& variant,
                                                  std::uint64_t bucket) override;

 private:
  // "page" (when there is one), "session" and "user".
  void addCommonObjects(KXSpoorixDictionary& record, KXSpoorixRecordGeneratorDelegate& delegate);
  // Locked anew in each create method. The delegate may go away after construction, and from then
  // on records come back empty.
  std::weak_ptr<KXSpoorixRecordGeneratorDelegate> delegate_;
};
