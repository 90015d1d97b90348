/*
 * Holds one payment line in two layers: raw figures fixed at construction, and display texts that
 * a presenter writes later. MTPaymentSummaryPresenter::formatItem reads the first layer and fills
 * the second, so a screen should get the item only after that call.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One item payment of a statement, a credit or an invoice. The amount is kept as the back end
// sent it, whatever the invoice flag says; only option and deal sums carry a sign.
class MTPaymentSummaryItemDO {
 public:
  MTPaymentSummaryItemDO(const std::optional<std::string>& reasonCode, bool isInvoice, std::int64_t amount,
                         const std::optional<std::string>& currency, std::int64_t amountAverageTaken,
                         std::optional<std::string> currencyAverageTaken, float paymentPercentage,
                         std::int64_t unitCount, std::int64_t paymentNumber);

  const std::string& reasonCode() const { return reasonCode_; }
  bool isInvoice() const { return isInvoice_; }
  // Not negated for a credit: a credit of 200 gives 200 here, and formatItem turns the sign for
  // display.
  std::int64_t amount() const { return amount_; }
  const std::string& currency() const { return currency_; }
  std::int64_t amountAverageTaken() const { return amountAverageTaken_; }
  const std::optional<std::string>& currencyAverageTaken() const { return currencyAverageTaken_; }
  float paymentPercentage() const { return paymentPercentage_; }
  std::int64_t unitCount() const { return unitCount_; }
  std::int64_t paymentNumber() const { return paymentNumber_; }

  const std::string& formattedReason() const { return formattedReason_; }
  void setFormattedReason(const std::optional<std::string>& text) { formattedReason_ = text.value_or(""); }
  // Has no value when the item needs no detail line, which is the case for every credit that
  // formatItem has handled.
  const std::optional<std::string>& formattedDetail() const { return formattedDetail_; }
  void setFormattedDetail(std::optional<std::string> text) { formattedDetail_ = std::move(text); }
  const std::string& formattedAmount() const { return formattedAmount_; }
  void setFormattedAmount(const std::optional<std::string>& text) { formattedAmount_ = text.value_or(""); }

 private:
  // Must stay declared before formattedReason_, which the constructor initializes from this
  // member; members are initialized in order of declaration.
  std::string reasonCode_;
  bool isInvoice_;
  std::int64_t amount_;
  std::string currency_;
  std::int64_t amountAverageTaken_;
  std::optional<std::string> currencyAverageTaken_;
  float paymentPercentage_;
  std::int64_t unitCount_;
  std::int64_t paymentNumber_;
  std::string formattedReason_;
  std::optional<std::string> formattedDetail_;
  // The placeholder shows until an amount is written; setting a missing text gives empty text, not
  // "--".
  std::string formattedAmount_ = "--";
};

// The name the statement computation uses.
using PaymentSummaryItemDO = MTPaymentSummaryItemDO;
