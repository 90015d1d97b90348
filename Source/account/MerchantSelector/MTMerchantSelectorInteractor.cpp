/*
 * Fetches merchants through the data manager and turns them into display items or a module error.
 * The presenter is consulted twice: before the request for where to load from, and when the answer
 * arrives for the recoverer that the error will call back. The decision to show identifiers is
 * made once for the whole list, so it has to precede the building of the items.
 */
#include "Source/account/MerchantSelector/MTMerchantSelectorInteractor.h"

#include <set>
#include <string>

#include "Source/backend/model/KVMerchant.h"

void MTMerchantSelectorInteractor::merchantsOnCompletion(ItemsCompletion completion) {
  if (!completion) return;
  auto output = presenter();
  auto data = dataManager();
  if (!data) {
    completion(std::nullopt, std::make_shared<MTMerchantSelectorError>(MTMerchantSelectorError::merchantSelectorError(
                                 nullptr, output ? output->getErrorRecoverer() : nullptr)));
    return;
  }
  // Without a presenter the merchants are requested anew instead of read from the stored user.
  const bool fromConfiguration = output && output->loadMerchantsFromConfiguration();
  // The presenter is held weakly while the request runs; if it has gone by then, the error is
  // built with a null recoverer.
  std::weak_ptr<MTMerchantSelectorInteractorOutputProtocol> weakOutput = output;
  data->merchantsFromConfiguration(
      fromConfiguration, [weakOutput, completion](const auto& merchants, const auto& error) {
        auto output = weakOutput.lock();
        auto recoverer = output ? output->getErrorRecoverer() : nullptr;
        if (error) {
          completion(std::nullopt, std::make_shared<MTMerchantSelectorError>(MTMerchantSelectorError::merchantSelectorError(
                                       std::make_shared<foundation::DomainError>(*error), recoverer)));
          return;
        }
        // The error is tested first, so a failed request isn't mistaken for a user without
        // merchants.
        if (!merchants || merchants->empty()) {
          completion(std::nullopt, std::make_shared<MTMerchantSelectorError>(
                                       MTMerchantSelectorError::noMerchantsError(nullptr, recoverer)));
          return;
        }
        completion(mt_merchantDisplayObjectsFromMerchants(*merchants), nullptr);
      });
}

std::vector<std::shared_ptr<MTMerchantSelectorItemDO>> MTMerchantSelectorInteractor::mt_merchantDisplayObjectsFromMerchants(
    const std::vector<std::shared_ptr<KVMerchant>>& merchants) {
  // One flag for all rows: with the names "Shop", "Shop" and "Bar", the "Bar" row shows its
  // identifier too.
  const bool showIdentifiers = mt_nameCollisionsOccuredForMerchants(merchants);
  std::vector<std::shared_ptr<MTMerchantSelectorItemDO>> items;
  for (const auto& merchant : merchants) {
    // Null entries yield no item, so the presenter can dereference the items it sorts and
    // searches.
    if (!merchant) continue;
    items.push_back(MTMerchantSelectorItemDO::merchantSelectorItemWithIdentifier(
        merchant->identifier(), merchant->name(), merchant->permalink(), showIdentifiers));
  }
  return items;
}

bool MTMerchantSelectorInteractor::mt_nameCollisionsOccuredForMerchants(
    const std::vector<std::shared_ptr<KVMerchant>>& merchants) {
  if (merchants.size() < 2) return false;
  std::set<std::string> seen;
  for (const auto& merchant : merchants) {
    const std::string name = merchant ? merchant->name().value_or("") : std::string();
    // insert reports false for a name already in the set, so the loop stops at the first repeat.
    // "Shop" and "shop" are different keys and don't collide.
    if (!seen.insert(name).second) return true;
  }
  return false;
}
