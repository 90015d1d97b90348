#pragma once

#include <memory>

#include "Source/shell/module/MTError.h"

// The setup module's failure: the merchant could not be set up (449).
class MTSetupError : public MTError<MTSetupError> {
 public:
  static MTSetupError setupMerchantError(std::shared_ptr<const foundation::DomainError> error);
};
