/*
 * Builds the item from the back end's figures and replaces a missing reason code or currency with
 * empty text.
 */
#include "Source/payments/Summary/MTPaymentSummaryItemDO.h"

// The currency of the average stays optional, so a missing one can still be told from an empty
// one. The reason text starts as the raw reason code, which shows until a presenter writes a
// localized one.
MTPaymentSummaryItemDO::MTPaymentSummaryItemDO(const std::optional<std::string>& reasonCode, bool isInvoice,
                                               std::int64_t amount, const std::optional<std::string>& currency,
                                               std::int64_t amountAverageTaken,
                                               std::optional<std::string> currencyAverageTaken,
                                               float paymentPercentage, std::int64_t unitCount,
                                               std::int64_t paymentNumber)
    : reasonCode_(reasonCode.value_or("")),
      isInvoice_(isInvoice),
      amount_(amount),
      currency_(currency.value_or("")),
      amountAverageTaken_(amountAverageTaken),
      currencyAverageTaken_(std::move(currencyAverageTaken)),
      paymentPercentage_(paymentPercentage),
      unitCount_(unitCount),
      paymentNumber_(paymentNumber),
      formattedReason_(reasonCode_) {}
