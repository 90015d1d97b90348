/*
 * Turns deals from the data manager into display objects. fetchDeal returns one at once, without
 * options, while requestDeal asks the back end and later hands the presenter either a deal with
 * its options or an error. Both go through dealDetailDOFromDeal, so a stored deal and a fresh one
 * get their status, placeholders and permissions by the same rules.
 */
#include "Source/deals/DealDetail/DealDetailInteractor.h"

#include <algorithm>

#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/deals/DealDetail/DealDetailError.h"
#include "Source/shell/FeatureManager.h"
#include "Source/shell/MTTweaks.h"
#include "platform/foundation/Collator.h"

namespace {

bool isPlainASCII(const std::string& text) {
  // Where char is signed, a byte from 0x80 up is negative and would pass the test without the
  // cast. An empty text counts as ASCII.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

DealDetailInteractor::DealDetailInteractor() : featureManager_(&FeatureManager::shared()) {}

bool DealDetailInteractor::titleOrder(const std::string& a, const std::string& b) {
  if (!(isPlainASCII(a) && isPlainASCII(b))) {
    static const foundation::Collator collator;
    const int order = collator.compare(a, b);
    if (order != 0) return order < 0;
  }
  return a < b;
}

// The match is exact: a missing text is unknown, but a text that is neither of the two words, even
// "Fixed" with a capital, counts as relative.
OptionExpirationType DealDetailInteractor::expirationTypeFromString(const std::optional<std::string>& text) {
  if (!text) return OptionExpirationType::unknown;
  if (*text == "fixed") return OptionExpirationType::fixed;
  if (*text == "staggered") return OptionExpirationType::staggered;
  return OptionExpirationType::relative;
}

std::shared_ptr<DealDetailOptionDO> DealDetailInteractor::optionDOFromOption(const KVOption& option) {
  // The four counts share one type, as do the two amounts, so swapped arguments would still
  // compile; the average bill comes before the earnings.
  return std::make_shared<DealDetailOptionDO>(
      option.title().value_or("--"), option.capUnitsValue(), option.soldUnitsValue(), option.unredeemedUnitsValue(),
      option.redeemedUnitsValue(), expirationTypeFromString(option.expirationType()), option.expirationDaysValue(),
      option.expirationDate(), option.finePrint().value_or("--"), option.averageBillAmountValue(),
      option.earningsAmountValue(), option.currencyCode().value_or("USD"));
}

std::shared_ptr<DealDetailDO> DealDetailInteractor::dealDetailDOFromDeal(const KVDeal& deal, bool withOptions) const {
  const auto status = dealHelpers_.displayStatusFromDealStatus(static_cast<std::int32_t>(deal.composedDealStatus()));
  // The tweak is asked only when the deal itself does not allow raising its cap.
  const bool canIncreaseCap = deal.canIncreaseCapValue() || MTTweaks::isTweakEnabled("cap-from-deal");
  const bool canShowImpactReport = featureManager_->hasSupportForFeature(Feature::impactReport);
  std::vector<std::shared_ptr<DealDetailOptionDO>> options;
  if (withOptions) {
    for (const auto& option : deal.options()) {
      if (option) options.push_back(optionDOFromOption(*option));
    }
    std::stable_sort(options.begin(), options.end(),
                     [](const auto& a, const auto& b) { return titleOrder(a->title(), b->title()); });
  }
  return std::make_shared<DealDetailDO>(status, deal.title().value_or("--"), deal.division().value_or("--"),
                                        deal.startDate(), canIncreaseCap, canShowImpactReport, std::move(options));
}

// Gives null both without a data manager and when no deal is found, so the caller must check
// before showing it.
std::shared_ptr<DealDetailDO> DealDetailInteractor::fetchDeal(const std::string& dealUUID) {
  auto manager = dataManager();
  if (!manager) return nullptr;
  auto deal = manager->fetchDealWithId(dealUUID);
  return deal ? dealDetailDOFromDeal(*deal, false) : nullptr;
}

void DealDetailInteractor::requestDeal(const std::string& dealUUID) {
  auto manager = dataManager();
  if (!manager) return;
  // The closure holds the interactor until the answer arrives. shared_from_this throws unless a
  // shared pointer already owns the interactor.
  auto self = shared_from_this();
  manager->getDealWithId(dealUUID, [self](const std::shared_ptr<KVDeal>& deal,
                                          const std::optional<foundation::DomainError>& error) {
    // Looked up when the answer comes, not when the request starts; if the presenter is gone by
    // then, the result is dropped.
    auto presenter = self->presenter();
    if (error || !deal) {
      // An answer with neither deal nor error is a failure too, so that loading always ends.
      if (presenter) {
        presenter->didFailRequestDeal(DealDetailError::dealDetailErrorWithError(
            error ? std::make_shared<foundation::DomainError>(*error) : nullptr));
      }
      return;
    }
    auto display = self->dealDetailDOFromDeal(*deal, true);
    if (presenter) presenter->didReceiveDeal(display);
  });
}
