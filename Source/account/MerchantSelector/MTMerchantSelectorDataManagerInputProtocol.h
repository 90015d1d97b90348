#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/DomainError.h"

class KVMerchant;

// Where the merchant selector's merchants come from.
class MTMerchantSelectorDataManagerInputProtocol {
 public:
  using MerchantsCompletion = std::function<void(const std::optional<std::vector<std::shared_ptr<KVMerchant>>>& merchants,
                                                 const std::optional<foundation::DomainError>& error)>;
  virtual ~MTMerchantSelectorDataManagerInputProtocol() = default;
  // The stored user's merchants when asked to and there are any; else the merchant accounts
  // fetched anew with the stored login.
  virtual void merchantsFromConfiguration(bool fromConfiguration, MerchantsCompletion completion) = 0;
};
