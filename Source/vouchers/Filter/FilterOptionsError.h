#pragma once

#include "Source/shell/module/MTError.h"

enum class FilterOptionsErrorCode : long { genericError = 0 };

// The filter module's error class; no operation of the module raises it.
class FilterOptionsError : public MTError<FilterOptionsError> {
 public:
  static FilterOptionsError filterOptionsGenericError();
};
