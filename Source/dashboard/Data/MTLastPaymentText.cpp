/*
 * Picks the line's wording from the payment status and copes with a missing status word or an
 * empty date.
 */
#include "Source/dashboard/Data/MTLastPaymentText.h"

#include "Source/backend/model/KVMerchantPayment.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"

std::string MTLastPaymentText::titleForStatus(const std::optional<std::string>& status, const std::string& dateText,
                                              const std::string& paidOnFormatKey) {
  // The processed check comes first, so a paid payment gets the caller's format and never reaches
  // the status word below.
  if (KVMerchantPayment::isProcessedStatus(status)) {
    return KVFormat::format(KVLocalizedString(paidOnFormatKey), {dateText});
  }
  const auto statusText = KVMerchantPayment::formatedStatusForStatus(status);
  if (!statusText) return dateText;
  // Without a date the status word stands alone, as the combined format needs both parts.
  if (dateText.empty()) return *statusText;
  return KVFormat::format(KVLocalizedString("dashboard_last_payment_status_date"), {*statusText, dateText});
}
