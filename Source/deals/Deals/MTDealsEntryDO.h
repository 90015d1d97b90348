/*
 * Carries one deal from the list to its card. The raw values are written once by the factory and
 * have getters only, while the display texts start unset and have setters, so formatting can be
 * repeated without touching the figures. Entries are passed around as shared pointers, so a text
 * set through one holder is seen by the others.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Source/deals/Common/DealHelpers.h"
#include "platform/foundation/Date.h"

// One deal on the campaigns screen: the raw figures, and the texts the presenter fills.
class MTDealsEntryDO {
 public:
  // The four figures share one type, so swapped arguments still compile: the order is sold,
  // redeemed, average bill, total bill. The section is stored as given and not derived from the
  // start date, so the caller keeps the two in step.
  static std::shared_ptr<MTDealsEntryDO> dealWithIdentifier(
      std::optional<std::string> identifier, long section, std::optional<std::string> largeImageUrl,
      std::optional<std::string> title, std::optional<std::string> division, std::optional<foundation::Date> startDate,
      std::int64_t unitsSold, std::int64_t unitsRedeemed, std::int64_t averageBill, std::int64_t totalAmountBill,
      std::optional<std::string> currency, DealDisplayStatus status, bool isUSAPI);

  const std::optional<std::string>& identifier() const { return identifier_; }
  // The year of the start date; 0 without one.
  long section() const { return section_; }
  const std::optional<std::string>& largeImageUrl() const { return largeImageUrl_; }
  const std::optional<std::string>& title() const { return title_; }
  const std::optional<std::string>& division() const { return division_; }
  const std::optional<foundation::Date>& startDate() const { return startDate_; }
  std::int64_t unitsSold() const { return unitsSold_; }
  std::int64_t unitsRedeemed() const { return unitsRedeemed_; }
  // In cents.
  std::int64_t averageBill() const { return averageBill_; }
  // Formatted by the presenter with the same call as the average bill, so it must be in the same
  // unit.
  std::int64_t totalAmountBill() const { return totalAmountBill_; }
  const std::optional<std::string>& currency() const { return currency_; }
  // The presenter gives texts to 0 (live), 1 (scheduled), 2 (closed) and 3 (paused), and to no
  // other value.
  DealDisplayStatus status() const { return status_; }
  // Recorded when the entry is built; a tap on the card opens the detail only if this is true.
  bool isUSAPI() const { return USAPI_; }

  const std::optional<std::string>& formattedStartDate() const { return formattedStartDate_; }
  void setFormattedStartDate(std::optional<std::string> text) { formattedStartDate_ = std::move(text); }
  const std::optional<std::string>& formattedAverageBill() const { return formattedAverageBill_; }
  void setFormattedAverageBill(std::optional<std::string> text) { formattedAverageBill_ = std::move(text); }
  const std::optional<std::string>& formattedTotalAmountBill() const { return formattedTotalAmountBill_; }
  void setFormattedTotalAmountBill(std::optional<std::string> text) { formattedTotalAmountBill_ = std::move(text); }
  // Unset for a deal whose status is not available.
  const std::optional<std::string>& formattedStatus() const { return formattedStatus_; }
  void setFormattedStatus(std::optional<std::string> text) { formattedStatus_ = std::move(text); }
  const std::optional<std::string>& formattedSectionTitle() const { return formattedSectionTitle_; }
  void setFormattedSectionTitle(std::optional<std::string> text) { formattedSectionTitle_ = std::move(text); }

 private:
  std::optional<std::string> identifier_;
  long section_ = 0;
  std::optional<std::string> largeImageUrl_;
  std::optional<std::string> title_;
  std::optional<std::string> division_;
  std::optional<foundation::Date> startDate_;
  std::int64_t unitsSold_ = 0;
  std::int64_t unitsRedeemed_ = 0;
  std::int64_t averageBill_ = 0;
  std::int64_t totalAmountBill_ = 0;
  std::optional<std::string> currency_;
  // Zero is also the value for live.
  DealDisplayStatus status_ = 0;
  bool USAPI_ = false;
  std::optional<std::string> formattedStartDate_;
  std::optional<std::string> formattedAverageBill_;
  std::optional<std::string> formattedTotalAmountBill_;
  std::optional<std::string> formattedStatus_;
  std::optional<std::string> formattedSectionTitle_;
};
