/*
 * Builds the impact report errors, each pairing a code with localized texts, and recognises them
 * later by their domain.
 */
#include "Source/growth/ImpactReport/ImpactReportError.h"

#include "Source/shell/KVLocalizationManager.h"

namespace {
// The texts are fixed at this point, so a later language change does not reach an existing error.
// The underlying error is null where no other error caused this one.
ImpactReportError makeError(long code, std::shared_ptr<const foundation::DomainError> underlying,
                            const char* descriptionKey, const char* reasonKey) {
  MTAbstractError::UserInfo info;
  info.localizedDescription = KVLocalizedString(descriptionKey);
  info.localizedFailureReason = KVLocalizedString(reasonKey);
  return ImpactReportError::errorWithCode(code, std::move(underlying), std::nullopt, nullptr, info);
}
}  // namespace

ImpactReportError ImpactReportError::impactReportGenericError() {
  return makeError(genericError, nullptr, "general_error_general_error", "general_error_general_error");
}

ImpactReportError ImpactReportError::requestImpactReportErrorWithError(
    std::shared_ptr<const foundation::DomainError> error) {
  return makeError(requestError, std::move(error), "impactreport_error", "impactreport_error_why");
}

ImpactReportError ImpactReportError::noDataImpactReportError() {
  return makeError(noDataError, nullptr, "impactreport_no_data", "impactreport_no_data_timeframe_why");
}

// Compares the domain alone, so an error with any code in that domain counts.
bool ImpactReportError::isImpactReportError(const foundation::DomainError& error) {
  return error.domain() == defaultDomain();
}
