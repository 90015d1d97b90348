/*
 * Declares the builder of user objects, which also offers the user agent string and its device
 * parts as separate calls. Only the delegate pointer is kept between calls.
 */
#pragma once

#include <memory>

#include "metrics/KXSpoorixGeneratorProtocols.h"
#include "metrics/KXSpoorixRecordGeneratorDelegate.h"

// Builds the user object of every record; the device facts are read afresh each time.
class KXSpoorixUserGenerator : public KXSpoorixUserGeneratorProtocol {
 public:
  // Returns null when the delegate has already expired.
  static std::shared_ptr<KXSpoorixUserGenerator> initWithDelegate(
      const std::weak_ptr<KXSpoorixRecordGeneratorDelegate>& delegate);
  explicit KXSpoorixUserGenerator(std::weak_ptr<KXSpoorixRecordGeneratorDelegate> delegate);

  // Same result as the longer overload with no permalink and no merchant ID.
  KXSpoorixDictionary createUserObjectWithUserID(const std::optional<std::string>& userID,
                                                 const std::optional<std::string>& platformIdentifier) override;
  KXSpoorixDictionary createUserObjectWithUserID(const std::optional<std::string>& userID,
                                                 const std::optional<std::string>& permalink,
                                                 const std::optional<std::string>& merchantID,
                                                 const std::optional<std::string>& platformIdentifier) override;
  // "<app>/<version> (iOS <system>; <model><carrier part>)"
  std::string userAgent() override;
  // "; <carrier>" or "".
  std::string phoneCarrier() override;
  // The hardware model from the device facts; it needs no delegate.
  std::string hardwarePlatform() override;

 private:
  // Weak, so the generator does not keep its delegate alive; methods that use it lock it first and
  // cope with its absence.
  std::weak_ptr<KXSpoorixRecordGeneratorDelegate> delegate_;
};
