#pragma once

#include <memory>

#include "Source/shell/module/MTError.h"

class MTPlaceSelectorErrorRecovererProtocol;

// The place selector's failure: the places could not be loaded (386, with retry; another
// domain than the merchant selector's 386).
class MTPlaceSelectorError : public MTError<MTPlaceSelectorError> {
 public:
  static constexpr long kPlaceSelectorErrorCode = 386;

  static MTPlaceSelectorError placeSelectorError(std::shared_ptr<const foundation::DomainError> error,
                                                 const std::shared_ptr<MTPlaceSelectorErrorRecovererProtocol>& recoverer);
};
