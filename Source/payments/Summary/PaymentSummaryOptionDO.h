#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/payments/Summary/MTPaymentSummaryItemDO.h"

// One option payment of a deal in a statement, with its item payments in display order. The
// amount is the sum of its items, invoices positive and credits negative.
class PaymentSummaryOptionDO {
 public:
  using Items = std::vector<std::shared_ptr<MTPaymentSummaryItemDO>>;

  PaymentSummaryOptionDO(const std::optional<std::string>& title, std::int64_t amount,
                         const std::optional<std::string>& currency, std::optional<Items> itemPayments);

  const std::string& title() const { return title_; }
  std::int64_t amount() const { return amount_; }
  const std::string& currency() const { return currency_; }
  const Items& itemPayments() const { return itemPayments_; }

  const std::string& formattedAmount() const { return formattedAmount_; }
  void setFormattedAmount(const std::optional<std::string>& text) { formattedAmount_ = text.value_or(""); }

 private:
  std::string title_;
  std::int64_t amount_;
  std::string currency_;
  Items itemPayments_;
  std::string formattedAmount_ = "--";
};
