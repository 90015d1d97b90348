/*
 * Builds the errors that the interactor reports when a statement can't be shown. All share one
 * general description and differ in code and failure reason, both of which are localized when the
 * error is made.
 */
#include "Source/payments/Summary/PaymentSummaryError.h"

#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"

namespace {

MTAbstractError::UserInfo texts(std::string failureReason) {
  MTAbstractError::UserInfo info;
  info.localizedDescription = KVLocalizedString("general_error_general_error");
  info.localizedFailureReason = std::move(failureReason);
  return info;
}

}  // namespace

// The parameter is left unnamed because the cause is dropped: every failed fetch gives the same
// temporary-error text.
PaymentSummaryError PaymentSummaryError::paymentDetailErrorWithError(std::shared_ptr<const foundation::DomainError>) {
  return errorWithCode(detailError, nullptr, std::nullopt, nullptr,
                       texts(KVLocalizedString("payments_summary_error_temporary")));
}

PaymentSummaryError PaymentSummaryError::noDetailsErrorForStatus(const std::optional<std::string>& status) {
  // A missing status is put into the text as an empty string, so the error can be built for any
  // payment.
  const std::string reason =
      KVFormat::format(KVLocalizedString("payments_summary_error_status"), {status.value_or("")});
  return errorWithCode(noDetailsError, nullptr, std::nullopt, nullptr, texts(reason));
}

PaymentSummaryError PaymentSummaryError::paymentNotFound() {
  return errorWithCode(paymentNotFoundError, nullptr, std::nullopt, nullptr,
                       texts(KVLocalizedString("general_error_general_error_invalid_parameter")));
}

bool PaymentSummaryError::isPaymentSummaryError(const MTAbstractError& error) {
  // Compares the domain only, so it holds for each of the codes alike.
  return error.domain() == defaultDomain();
}
