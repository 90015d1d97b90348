/*
 * Holds the raw values of one deal together with the display texts derived from them. The raw
 * values are set at construction and have no setters, while format() writes the texts and
 * overwrites them on a second call. An object can therefore be passed around unformatted, and
 * whoever shows it calls format() first.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"

// A forward declaration is enough, as fromDeal() takes the deal by reference; the source file
// includes the full type.
class KVDeal;

// The paused deal offered for un-pausing: its figures, and the texts the presenter formats for
// the card and the confirmation.
class UnpauseDealDO {
 public:
  UnpauseDealDO(std::string dealUUID, std::string title, std::optional<std::string> location,
                std::optional<foundation::Date> date, std::int64_t vouchersSold, std::int64_t vouchersUnredeemed,
                std::optional<std::int64_t> totalEarned, std::optional<std::string> currency,
                std::optional<std::int64_t> recommends);
  // From a stored deal and a number of positive reviews (none when unknown).
  static std::shared_ptr<UnpauseDealDO> fromDeal(const KVDeal& deal, std::optional<std::int64_t> recommends);

  // The string and optional accessors return references into this object, so they are valid only
  // while it lives.
  const std::string& dealUUID() const { return dealUUID_; }
  const std::string& title() const { return title_; }
  const std::optional<std::string>& location() const { return location_; }
  const std::optional<foundation::Date>& date() const { return date_; }
  // The two voucher counts have no unknown state, unlike the optional values; a caller without
  // figures has to pass 0.
  std::int64_t vouchersSold() const { return vouchersSold_; }
  std::int64_t vouchersUnredeemed() const { return vouchersUnredeemed_; }
  const std::optional<std::int64_t>& totalEarned() const { return totalEarned_; }
  const std::optional<std::string>& currency() const { return currency_; }
  const std::optional<std::int64_t>& recommends() const { return recommends_; }

  // These four have no value until format() has run. Afterwards each holds a string: the place and
  // date may be empty, the amount and the recommendations may be "-".
  const std::optional<std::string>& formattedLocationAndDate() const { return formattedLocationAndDate_; }
  const std::optional<std::string>& formattedUnpauseConfirmationMessage() const {
    return formattedUnpauseConfirmationMessage_;
  }
  const std::optional<std::string>& formattedTotalEarned() const { return formattedTotalEarned_; }
  const std::optional<std::string>& formattedRecommends() const { return formattedRecommends_; }

  // Fills the four formatted texts.
  void format();

 private:
  std::string dealUUID_;
  std::string title_;
  std::optional<std::string> location_;
  std::optional<foundation::Date> date_;
  std::int64_t vouchersSold_;
  std::int64_t vouchersUnredeemed_;
  std::optional<std::int64_t> totalEarned_;
  std::optional<std::string> currency_;
  std::optional<std::int64_t> recommends_;
  // Derived from the members above by format(); a change to how those are filled has to happen
  // before that call to show up here.
  std::optional<std::string> formattedLocationAndDate_;
  std::optional<std::string> formattedUnpauseConfirmationMessage_;
  std::optional<std::string> formattedTotalEarned_;
  std::optional<std::string> formattedRecommends_;
};
