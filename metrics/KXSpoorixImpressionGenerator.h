/*
 * Declares the builder of impression records, whose two overrides are used in turn:
 * createImpression makes the record, addWidget fills it.
 */
#pragma once

#include <memory>

#include "metrics/KXSpoorixGeneratorProtocols.h"
#include "metrics/KXSpoorixRecordGeneratorDelegate.h"

// Builds impression records ("spoorix" of type "impression").
class KXSpoorixImpressionGenerator : public KXSpoorixImpressionGeneratorProtocol {
 public:
  // Returns null when the delegate has already expired.
  static std::shared_ptr<KXSpoorixImpressionGenerator> initWithDelegate(
      const std::weak_ptr<KXSpoorixRecordGeneratorDelegate>& delegate);
  explicit KXSpoorixImpressionGenerator(std::weak_ptr<KXSpoorixRecordGeneratorDelegate> delegate);

  KXSpoorixDictionary createImpression() override;
  void addWidget(const KXSpoorixDictionary& widget, KXSpoorixDictionary& impression) override;

 private:
  // Weak, so the generator does not keep its delegate alive.
  std::weak_ptr<KXSpoorixRecordGeneratorDelegate> delegate_;
};
