#pragma once

#include <memory>

#include "Source/shell/module/MTError.h"

// The deal's details could not be loaded (no retry: the screen asks again when shown again).
class DealDetailError : public MTError<DealDetailError> {
 public:
  enum DealDetailErrorCode : long { detailError = 402 };

  static DealDetailError dealDetailErrorWithError(std::shared_ptr<const foundation::DomainError> error);
};
