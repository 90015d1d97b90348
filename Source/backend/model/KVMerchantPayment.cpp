/*
 * Sorts a payment's status text into groups and turns it into a localisation key and a display
 * text. The static functions hold the mapping, and the instance methods pass the stored status
 * through them. Texts are compared byte for byte, so "Cleared" belongs to no group.
 */
#include "Source/backend/model/KVMerchantPayment.h"

#include <string_view>

#include "Source/shell/KVLocalizationManager.h"

namespace {

bool statusIn(const std::optional<std::string>& status, std::initializer_list<std::string_view> texts) {
  // A missing status matches no list, so such a payment is neither valid nor invalid.
  if (!status) return false;
  for (std::string_view text : texts) {
    if (*status == text) return true;
  }
  return false;
}

}  // namespace

bool KVMerchantPayment::isValid() const {
  return statusIn(status(), {"cleared", "sent_to_bank", "not_started", "sent_to_bank_gateway"});
}

bool KVMerchantPayment::isInvalid() const {
  return statusIn(status(), {"error", "back_office_error", "rejected_by_bank_gateway", "voided"});
}

bool KVMerchantPayment::shouldHaveDetails() const { return isProcessedStatus(status()); }

bool KVMerchantPayment::isProcessedStatus(const std::optional<std::string>& status) {
  return statusIn(status, {"cleared", "sent_to_bank"});
}

// The names are easy to confuse: "sent_to_bank" counts as processed, while "sent_to_bank_gateway"
// gets the key ending in sent_to_bank. No status stands in two groups, so the order of the tests
// is free.
std::optional<std::string> KVMerchantPayment::statusTextKeyForStatus(const std::optional<std::string>& status) {
  if (isProcessedStatus(status)) return "payments_status_processed";
  if (statusIn(status, {"not_started"})) return "payments_status_processing";
  if (statusIn(status, {"sent_to_bank_gateway"})) return "payments_status_sent_to_bank";
  if (statusIn(status, {"error", "back_office_error", "rejected_by_bank_gateway"})) {
    return "payments_status_processing_error";
  }
  if (statusIn(status, {"voided"})) return "payments_status_voided";
  return std::nullopt;
}

std::optional<std::string> KVMerchantPayment::formatedStatusForStatus(const std::optional<std::string>& status) {
  const auto key = statusTextKeyForStatus(status);
  if (!key) return std::nullopt;
  return KVLocalizedCapitalized(KVLocalizedString(*key));
}

std::string KVMerchantPayment::statusTextKey() const {
  // The fallback affects the text alone: isInvalid() stays false for an unknown status, so
  // shouldBeDisplayed() does too.
  return statusTextKeyForStatus(status()).value_or("payments_status_voided");
}

std::string KVMerchantPayment::formatedStatus() const {
  return KVLocalizedCapitalized(KVLocalizedString(statusTextKey()));
}
