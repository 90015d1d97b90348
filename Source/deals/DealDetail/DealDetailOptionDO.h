#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"

// How an option's vouchers expire.
enum class OptionExpirationType : std::uint8_t {
  fixed = 0,      // on a date
  relative = 1,   // a number of days after purchase
  staggered = 2,  // differently per voucher
  unknown = 3,    // no rule stated
};

// One option of a deal on the deal detail: raw figures and three texts the presenter fills.
class DealDetailOptionDO {
 public:
  DealDetailOptionDO(std::string title, long long cap, long long sold, long long unredeemed, long long redeemed,
                     OptionExpirationType expirationType, std::optional<long long> expirationDays,
                     std::optional<foundation::Date> expirationDate, std::string fineprint, long long billAmount,
                     long long earningsAmount, std::string currency);

  const std::string& title() const { return title_; }
  long long cap() const { return cap_; }
  long long sold() const { return sold_; }
  // An HTML fragment; "--" when the option has none.
  const std::string& fineprint() const { return fineprint_; }
  OptionExpirationType expirationType() const { return expirationType_; }
  const std::optional<long long>& expirationDays() const { return expirationDays_; }
  const std::optional<foundation::Date>& expirationDate() const { return expirationDate_; }
  long long unredeemed() const { return unredeemed_; }
  long long redeemed() const { return redeemed_; }
  // In cents.
  long long earningsAmount() const { return earningsAmount_; }
  long long billAmount() const { return billAmount_; }
  const std::string& currency() const { return currency_; }

  const std::string& formattedExpirationInfo() const { return formattedExpirationInfo_; }
  void setFormattedExpirationInfo(std::string text) { formattedExpirationInfo_ = std::move(text); }
  const std::string& formattedEarningsAmount() const { return formattedEarningsAmount_; }
  void setFormattedEarningsAmount(std::string text) { formattedEarningsAmount_ = std::move(text); }
  const std::string& formattedBillAmount() const { return formattedBillAmount_; }
  void setFormattedBillAmount(std::string text) { formattedBillAmount_ = std::move(text); }

  // Fills the three texts from the raw fields (the same texts however often it runs).
  void formatTexts();

 private:
  std::string title_;
  long long cap_;
  long long sold_;
  std::string fineprint_;
  OptionExpirationType expirationType_;
  std::optional<long long> expirationDays_;
  std::optional<foundation::Date> expirationDate_;
  long long unredeemed_;
  long long redeemed_;
  long long earningsAmount_;
  long long billAmount_;
  std::string currency_;
  std::string formattedExpirationInfo_ = "--";
  std::string formattedEarningsAmount_ = "--";
  std::string formattedBillAmount_ = "--";
};
