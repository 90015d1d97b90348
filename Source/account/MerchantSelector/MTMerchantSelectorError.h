#pragma once

#include <memory>

#include "Source/shell/module/MTError.h"

class MTMerchantSelectorErrorRecovererProtocol;

// The merchant selector's failures: the merchant accounts could not be loaded (385, with retry)
// and the user has no merchant (386).
class MTMerchantSelectorError : public MTError<MTMerchantSelectorError> {
 public:
  static constexpr long kMerchantSelectorErrorCode = 385;
  static constexpr long kNoMerchantsErrorCode = 386;

  static MTMerchantSelectorError merchantSelectorError(
      std::shared_ptr<const foundation::DomainError> error,
      const std::shared_ptr<MTMerchantSelectorErrorRecovererProtocol>& recoverer);
  static MTMerchantSelectorError noMerchantsError(
      std::shared_ptr<const foundation::DomainError> error,
      const std::shared_ptr<MTMerchantSelectorErrorRecovererProtocol>& recoverer);
};
