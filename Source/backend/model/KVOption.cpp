/*
 * Builds the demo option that demo vouchers point to, through the ordinary persist by identifier.
 * The fixed identifier makes repeated calls reuse one object.
 */
#include "Source/backend/model/KVOption.h"

#include "Source/backend/model/KVDeal.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/Date.h"

std::shared_ptr<KVOption> KVOption::optionForDemoCode() {
  store::Dictionary values{
      {KVOptionAttributes::identifier(), kDemoOptionIdentifier},
      {KVOptionAttributes::title(), KVLocalizedString("voucher_voucher_demo_title")},
      {KVOptionAttributes::valueAmount(), 5000},
      {KVOptionAttributes::priceAmount(), 2500},
      {KVOptionAttributes::currencyCode(), "USD"},
      {KVOptionAttributes::expirationDate(), foundation::Date::now().addingTimeInterval(600)},
  };
  auto option = persistManagedObjectWithDictionary(store::Value(std::move(values)), false, 0);
  // The deal is a relationship, so it is set on the object and not through the attribute
  // dictionary. Saving is left to the caller.
  if (option) option->setDeal(KVDeal::dealForDemoCode());
  return option;
}
