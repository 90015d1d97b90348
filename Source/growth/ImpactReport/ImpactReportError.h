#pragma once

#include <memory>

#include "Source/shell/module/MTError.h"

// The impact report's error: unexplained (0), the request failed (1), or nothing to show (2).
// The texts are those of the module, looked up when the error is made; no retry.
class ImpactReportError : public MTError<ImpactReportError> {
 public:
  enum Code : long { genericError = 0, requestError = 1, noDataError = 2 };

  static ImpactReportError impactReportGenericError();
  static ImpactReportError requestImpactReportErrorWithError(std::shared_ptr<const foundation::DomainError> error);
  static ImpactReportError noDataImpactReportError();
  static bool isImpactReportError(const foundation::DomainError& error);
};
