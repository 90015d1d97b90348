/*
 * Derives one composed state and a sold count from a deal's stored fields, and makes an unsaved
 * demo deal.
 */
#include "Source/backend/model/KVDeal.h"

#include "Source/shell/KVLocalizationManager.h"

// The first matching test wins, so the live tests override the rest: a "closed" deal with early
// access is Live, while without a live flag canBeUnpaused decides between Paused and Closed.
DealStatus KVDeal::composedDealStatus() const {
  const auto dealStatus = status();
  if (merchantDealStatus() == "open") return DealStatus::Live;
  if (dealStatus == "open") return DealStatus::Live;
  if (extendedAccessValue()) return DealStatus::Live;
  if (earlyAccessValue()) return DealStatus::Live;
  if (dealStatus == "launched") return DealStatus::Live;
  if (dealStatus == "scheduled") return DealStatus::Scheduled;
  if (dealStatus == "closed" && canBeUnpausedValue()) return DealStatus::Paused;
  return DealStatus::Closed;
}

std::int64_t KVDeal::unitsSoldValue() const {
  return unitsRedeemedValue() + unitsUnredeemedValue();
}

std::shared_ptr<KVDeal> KVDeal::dealForDemoCode() {
  store::Dictionary values{
      {KVDealAttributes::permanentLink(), "demoDeal"},
      {KVDealAttributes::finePrint(), KVLocalizedString("voucher_voucher_demo_fineprint")},
  };
  return persistManagedObjectWithDictionary(store::Value(std::move(values)), false, 0);
}
