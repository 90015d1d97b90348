#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/DomainError.h"

class KVMerchant;

// The merchant being set up (the application user's merchant login), its features and its
// stored login state.
class MTSetupDataManager {
 public:
  using FeaturesCompletion =
      std::function<void(const std::shared_ptr<KVMerchant>& merchant, const std::optional<foundation::DomainError>& error)>;

  virtual ~MTSetupDataManager() = default;
  virtual void getMerchantFeaturesOnCompletion(FeaturesCompletion completion);
  // Writes the merchant keys of the login state (a missing value removes its key).
  virtual void persistMerchantInfo();
  virtual void getMessages();
  // Makes the stored merchant the user's merchant login; false (nothing changed) when the store
  // does not hold it.
  virtual bool setAppMerchantWithIdentifier(const std::string& identifier);
  virtual std::shared_ptr<KVMerchant> currentMerchant();
};
