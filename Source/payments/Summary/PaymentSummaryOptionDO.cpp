/*
 * Turns a missing title or currency into empty text and missing items into an empty list, so the
 * getters have no absent values to report.
 */
#include "Source/payments/Summary/PaymentSummaryOptionDO.h"

PaymentSummaryOptionDO::PaymentSummaryOptionDO(const std::optional<std::string>& title, std::int64_t amount,
                                               const std::optional<std::string>& currency,
                                               std::optional<Items> itemPayments)
    : title_(title.value_or("")),
      amount_(amount),
      currency_(currency.value_or("")),
      itemPayments_(std::move(itemPayments).value_or(Items{})) {}
