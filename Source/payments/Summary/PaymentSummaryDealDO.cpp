/*
 * Builds a deal that can be shown before any presenter has formatted it.
 */
#include "Source/payments/Summary/PaymentSummaryDealDO.h"

#include "Source/payments/Summary/PaymentSummaryDisplayText.h"

// A missing title or currency becomes empty text and missing options an empty list; the date text
// starts in the raw form, or "--" without a date.
PaymentSummaryDealDO::PaymentSummaryDealDO(const std::optional<std::string>& title, std::int64_t amount,
                                           const std::optional<std::string>& currency,
                                           std::optional<foundation::Date> date, std::optional<Options> optionPayments)
    : title_(title.value_or("")),
      amount_(amount),
      currency_(currency.value_or("")),
      date_(date),
      optionPayments_(std::move(optionPayments).value_or(Options{})),
      formattedDate_(PaymentSummaryRawDateText(date)) {}
