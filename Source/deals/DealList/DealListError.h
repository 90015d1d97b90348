#pragma once

#include <memory>
#include <optional>

#include "Source/deals/DealList/DealListProtocols.h"
#include "Source/shell/module/MTError.h"

// A page of the campaign picker could not be loaded; the retry asks for the page again.
class DealListError : public MTError<DealListError> {
 public:
  enum DealListErrorCode : long { listingError = 0 };

  static DealListError dealListingError(std::shared_ptr<const foundation::DomainError> error,
                                        const std::shared_ptr<DealListErrorRecovererProtocol>& recoverer);
};
