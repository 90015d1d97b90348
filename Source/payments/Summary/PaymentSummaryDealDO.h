/*
 * Carries one deal from the interactor to the screen. The interactor supplies the raw values and
 * the sorted options; MTPaymentSummaryPresenter::formatPayment() then walks the options and
 * overwrites the display texts. The raw values have no setters, but the options are shared
 * pointers to objects that the presenter changes in place.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/payments/Summary/PaymentSummaryOptionDO.h"
#include "platform/foundation/Date.h"

// One deal payment of a statement, with its options in display order. The amount is the sum of
// its options' items, invoices positive and credits negative.
class PaymentSummaryDealDO {
 public:
  using Options = std::vector<std::shared_ptr<PaymentSummaryOptionDO>>;

  PaymentSummaryDealDO(const std::optional<std::string>& title, std::int64_t amount,
                       const std::optional<std::string>& currency, std::optional<foundation::Date> date,
                       std::optional<Options> optionPayments);

  const std::string& title() const { return title_; }
  std::int64_t amount() const { return amount_; }
  const std::string& currency() const { return currency_; }
  // Has no value when the launch date is unknown; the interactor sorts such deals last.
  const std::optional<foundation::Date>& date() const { return date_; }
  const Options& optionPayments() const { return optionPayments_; }

  const std::string& formattedDate() const { return formattedDate_; }
  // A missing text is stored as empty, so a caller that wants "--" must pass it, as
  // formatPayment() does.
  void setFormattedDate(const std::optional<std::string>& text) { formattedDate_ = text.value_or(""); }
  const std::string& formattedAmount() const { return formattedAmount_; }
  void setFormattedAmount(const std::optional<std::string>& text) { formattedAmount_ = text.value_or(""); }

 private:
  std::string title_;
  std::int64_t amount_;
  std::string currency_;
  std::optional<foundation::Date> date_;
  Options optionPayments_;
  std::string formattedDate_;
  std::string formattedAmount_ = "--";
};
