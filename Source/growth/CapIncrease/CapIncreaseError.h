#pragma once

#include "Source/shell/module/MTError.h"

// The cap increase module's error: an update asked for before anything was computed (0), or no
// deal in the object store (1). Both carry the generic text as title and message, no retry.
class CapIncreaseError : public MTError<CapIncreaseError> {
 public:
  enum Code : long { capDONotFoundError = 0, fetchDealError = 1 };

  static CapIncreaseError capIncreaseError();
  static CapIncreaseError capIncreaseFetchDealError();
  // Whether an error is of this class (by its domain).
  static bool isCapIncreaseError(const foundation::DomainError& error);
};
