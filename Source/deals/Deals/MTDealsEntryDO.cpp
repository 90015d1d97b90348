/*
 * Builds a deal entry from raw values in one call; the formatted texts stay unset until their
 * setters are called.
 */
#include "Source/deals/Deals/MTDealsEntryDO.h"

std::shared_ptr<MTDealsEntryDO> MTDealsEntryDO::dealWithIdentifier(
    std::optional<std::string> identifier, long section, std::optional<std::string> largeImageUrl,
    std::optional<std::string> title, std::optional<std::string> division, std::optional<foundation::Date> startDate,
    std::int64_t unitsSold, std::int64_t unitsRedeemed, std::int64_t averageBill, std::int64_t totalAmountBill,
    std::optional<std::string> currency, DealDisplayStatus status, bool isUSAPI) {
  // The private fields can be written here because this is a static member. The raw values have no
  // setters, so code outside the class cannot change them once the entry is returned.
  auto entry = std::make_shared<MTDealsEntryDO>();
  entry->identifier_ = std::move(identifier);
  entry->section_ = section;
  entry->largeImageUrl_ = std::move(largeImageUrl);
  entry->title_ = std::move(title);
  entry->division_ = std::move(division);
  entry->startDate_ = startDate;
  entry->unitsSold_ = unitsSold;
  entry->unitsRedeemed_ = unitsRedeemed;
  entry->averageBill_ = averageBill;
  entry->totalAmountBill_ = totalAmountBill;
  entry->currency_ = std::move(currency);
  entry->status_ = status;
  entry->USAPI_ = isUSAPI;
  return entry;
}
