#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Source/shell/KVStyledText.h"
#include "platform/foundation/Date.h"

// One voucher of the validated module as the screen shows it. The first nine fields come from
// the voucher; the presenter fills the formatted ones.
class MTValidatedDO {
 public:
  // Validated status.
  static constexpr long kStatusUsed = 0;
  static constexpr long kStatusExpired = 1;
  static constexpr long kStatusExpiredKeepsValue = 2;
  static constexpr long kStatusValid = 3;
  static constexpr long kStatusPaymentProblem = 4;
  static constexpr long kStatusSuspended = 5;
  // A state the back end gave that is none of the above: not redeemable.
  static constexpr long kStatusNotRedeemable = 6;
  // Refunded to the customer, or its purchase cancelled: not redeemable.
  static constexpr long kStatusRefunded = 7;
  static constexpr long kStatusCancelled = 8;

  MTValidatedDO() = default;
  static MTValidatedDO validatedVoucherWithId(std::string identifier, std::optional<std::string> title,
                                              std::optional<std::string> fineprint,
                                              std::optional<std::string> mainCode, long status,
                                              std::optional<std::string> currency, std::int64_t amount,
                                              std::optional<foundation::Date> expirationDate,
                                              std::optional<foundation::Date> usageDate);

  // Local identifier of the voucher in the object store.
  const std::string& identifier() const { return identifier_; }
  const std::optional<std::string>& title() const { return title_; }
  // HTML.
  const std::optional<std::string>& finePrint() const { return finePrint_; }
  long status() const { return status_; }
  const std::optional<std::string>& currency() const { return currency_; }
  // What the voucher is worth now, in cents.
  std::int64_t amount() const { return amount_; }
  const std::optional<foundation::Date>& expirationDate() const { return expirationDate_; }
  const std::optional<foundation::Date>& usageDate() const { return usageDate_; }
  const std::optional<std::string>& mainCode() const { return mainCode_; }

  const std::optional<std::string>& formattedAmount() const { return formattedAmount_; }
  void setFormattedAmount(std::optional<std::string> text) { formattedAmount_ = std::move(text); }
  const std::optional<std::string>& formattedStatus() const { return formattedStatus_; }
  void setFormattedStatus(std::optional<std::string> text) { formattedStatus_ = std::move(text); }
  const std::optional<std::string>& formattedExpirationDate() const { return formattedExpirationDate_; }
  void setFormattedExpirationDate(std::optional<std::string> text) { formattedExpirationDate_ = std::move(text); }
  const std::optional<std::string>& formattedUsageDate() const { return formattedUsageDate_; }
  void setFormattedUsageDate(std::optional<std::string> text) { formattedUsageDate_ = std::move(text); }
  // The currency's sign: the first character of a zero amount in the currency.
  const std::optional<std::string>& formattedCurrency() const { return formattedCurrency_; }
  void setFormattedCurrency(std::optional<std::string> text) { formattedCurrency_ = std::move(text); }
  const std::optional<KVStyledText>& formattedHTMLFinePrint() const { return formattedHTMLFinePrint_; }
  void setFormattedHTMLFinePrint(std::optional<KVStyledText> text) { formattedHTMLFinePrint_ = std::move(text); }

 private:
  std::string identifier_;
  std::optional<std::string> title_;
  std::optional<std::string> finePrint_;
  long status_ = kStatusValid;
  std::optional<std::string> currency_;
  std::int64_t amount_ = 0;
  std::optional<foundation::Date> expirationDate_;
  std::optional<foundation::Date> usageDate_;
  std::optional<std::string> mainCode_;
  std::optional<std::string> formattedAmount_;
  std::optional<std::string> formattedStatus_;
  std::optional<std::string> formattedExpirationDate_;
  std::optional<std::string> formattedUsageDate_;
  std::optional<std::string> formattedCurrency_;
  std::optional<KVStyledText> formattedHTMLFinePrint_;
};
