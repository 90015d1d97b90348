#pragma once

#include <cstdint>
#include <optional>

#include "Source/shell/module/MTError.h"

// The cap increase module's error: an update asked for before anything was computed (0), or no
// deal in the object store (1), both with the generic text as title and message, no retry; an
// option whose cap the back end's record shows changed elsewhere meanwhile (2), with that cap; or
// an option whose cap the merchant's own earlier update set (3), with that cap.
class CapIncreaseError : public MTError<CapIncreaseError> {
 public:
  enum Code : long { capDONotFoundError = 0, fetchDealError = 1, capChangedElsewhere = 2, capSetByEarlierUpdate = 3 };

  static CapIncreaseError capIncreaseError();
  static CapIncreaseError capIncreaseFetchDealError();
  // The cap the record holds is in the texts and, as "cap", in the user info.
  static CapIncreaseError capChangedElsewhereError(std::int64_t heldCap);
  static CapIncreaseError capSetByEarlierUpdateError(std::int64_t heldCap);
  // Of either: the cap the record holds.
  static std::optional<std::int64_t> heldCapOf(const foundation::DomainError& error);
  // Whether an error is of this class (by its domain).
  static bool isCapIncreaseError(const foundation::DomainError& error);
};
