#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/payments/Summary/MTPaymentSummaryItemDO.h"
#include "Source/payments/Summary/PaymentSummaryDealDO.h"
#include "platform/foundation/Date.h"

class KVMerchantPayment;

// One payment to the merchant: a row of the history, or a statement with its deal payments,
// other payments and deals subtotal. Raw values are set when it is made; the display texts are
// written by the presenters.
class MTPaymentHistoryEntryDO {
 public:
  using Deals = std::vector<std::shared_ptr<PaymentSummaryDealDO>>;
  using Items = std::vector<std::shared_ptr<MTPaymentSummaryItemDO>>;

  MTPaymentHistoryEntryDO(const std::optional<std::string>& identifier, std::int64_t amount,
                          const std::optional<std::string>& currency, std::optional<foundation::Date> checkDate,
                          const std::optional<std::string>& checkNum, const std::optional<std::string>& status,
                          bool isValid, bool isEFTPayment, std::int64_t dealsSubtotalAmount,
                          std::optional<Deals> dealPayments, std::optional<Items> otherPayments);

  // A history row: the amount only for a payment that is shown at all, the localised status,
  // absent texts as empty ones.
  static std::shared_ptr<MTPaymentHistoryEntryDO> listEntryForPayment(const KVMerchantPayment& payment);
  // A statement: the raw status code, "--" for a missing check number or status, "USD" for a
  // missing currency.
  static std::shared_ptr<MTPaymentHistoryEntryDO> statementEntryForPayment(const KVMerchantPayment& payment,
                                                                           std::int64_t dealsSubtotalAmount,
                                                                           std::optional<Deals> dealPayments,
                                                                           std::optional<Items> otherPayments);

  const std::string& identifier() const { return identifier_; }
  std::int64_t amount() const { return amount_; }
  const std::string& currency() const { return currency_; }
  const std::optional<foundation::Date>& checkDate() const { return checkDate_; }
  const std::string& checkNum() const { return checkNum_; }
  const std::string& status() const { return status_; }
  bool isValid() const { return isValid_; }
  bool isEFTPayment() const { return isEFTPayment_; }
  std::int64_t dealsSubtotalAmount() const { return dealsSubtotalAmount_; }
  void setDealsSubtotalAmount(std::int64_t amount) { dealsSubtotalAmount_ = amount; }
  const Deals& dealPayments() const { return dealPayments_; }
  const Items& otherPayments() const { return otherPayments_; }

  const std::string& formattedAmount() const { return formattedAmount_; }
  void setFormattedAmount(const std::optional<std::string>& text) { formattedAmount_ = text.value_or(""); }
  const std::string& formattedDealsSubtotalAmount() const { return formattedDealsSubtotalAmount_; }
  void setFormattedDealsSubtotalAmount(const std::optional<std::string>& text) {
    formattedDealsSubtotalAmount_ = text.value_or("");
  }
  const std::string& formattedCheckDate() const { return formattedCheckDate_; }
  void setFormattedCheckDate(const std::optional<std::string>& text) { formattedCheckDate_ = text.value_or(""); }
  const std::string& formattedCheckNum() const { return formattedCheckNum_; }
  void setFormattedCheckNum(const std::optional<std::string>& text) { formattedCheckNum_ = text.value_or(""); }
  const std::optional<std::string>& cellReuseIdentifier() const { return cellReuseIdentifier_; }
  void setCellReuseIdentifier(std::optional<std::string> identifier) { cellReuseIdentifier_ = std::move(identifier); }

 private:
  std::string identifier_;
  std::int64_t amount_;
  std::string currency_;
  std::optional<foundation::Date> checkDate_;
  std::string checkNum_;
  std::string status_;
  bool isValid_;
  bool isEFTPayment_;
  std::int64_t dealsSubtotalAmount_;
  Deals dealPayments_;
  Items otherPayments_;
  std::string formattedAmount_ = "--";
  std::string formattedDealsSubtotalAmount_ = "--";
  std::string formattedCheckDate_;
  std::string formattedCheckNum_;
  std::optional<std::string> cellReuseIdentifier_;
};

// The name the statement computation uses.
using PaymentHistoryEntryDO = MTPaymentHistoryEntryDO;
