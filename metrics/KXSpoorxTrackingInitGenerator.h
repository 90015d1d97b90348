/*
 * Declares the page-view record builder and the state that links its records. That state lives in
 * the instance, so a new generator starts without a parent page and at sequence 1. No lock guards
 * it, so two records must not be built at the same time.
 */
#pragma once

#include <memory>

#include "metrics/KXSpoorixGeneratorProtocols.h"
#include "metrics/KXSpoorixRecordGeneratorDelegate.h"

// Builds page-view ("tracking-init") records and keeps the page chain of the process.
class KXSpoorxTrackingInitGenerator : public KXSpoorixTrackingInitGeneratorProtocol {
 public:
  // Nothing without a delegate.
  static std::shared_ptr<KXSpoorxTrackingInitGenerator> initWithDelegate(
      const std::weak_ptr<KXSpoorixRecordGeneratorDelegate>& delegate);
  explicit KXSpoorxTrackingInitGenerator(std::weak_ptr<KXSpoorixRecordGeneratorDelegate> delegate);

  KXSpoorixDictionary createTrackingInitWithPageType(const std::string& pageType,
                                                     const std::string& pageURL) override;
  // The number of the latest record, 0 before the first.
  std::uint32_t sequence() const override { return internalSequence_; }

  // Empty before the first record, and after one built without an ID generator.
  const std::optional<std::string>& previusPageID() const { return previusPageID_; }
  const std::optional<std::string>& previusPageType() const { return previusPageType_; }

 private:
  std::weak_ptr<KXSpoorixRecordGeneratorDelegate> delegate_;
  std::optional<std::string> previusPageID_;
  std::optional<std::string> previusPageType_;
  std::uint32_t internalSequence_ = 0;
};
