/*
 * Turns a stored deal into a cap proposal and sends that proposal option by option. A fetch caches
 * the deal; each calculation reads it together with the excluded options and replaces the cached
 * display object, which is what an update sends. A deal therefore has to be fetched before an edit
 * can yield rows. Calculations make new rows, so the statuses an update sets stay with the display
 * object it started from, while the accepted caps outlive both and keep a repeated update from
 * sending the same cap again.
 */
#include "Source/growth/CapIncrease/CapIncreaseInteractor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Source/backend/KVAPIClientFactory.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVOutcomeCheck.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/growth/CapIncrease/CapIncreaseError.h"
#include "Source/shell/KVError.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Fractions in single precision, rounded down.
std::int64_t floorOf(float value) { return static_cast<std::int64_t>(std::floor(value)); }

// Multiplies before dividing: 30 percent of 10 is 300 / 100, exactly 3, and 30 percent of 15 is
// 4.5, rounded down to 4.
std::int64_t shareOf(std::int64_t amount, std::int64_t percent) {
  return floorOf(static_cast<float>(amount) * static_cast<float>(percent) / 100.0f);
}

// The sold fraction that orders the rows: a cap of 0 with sales counts as the most sold out,
// a cap of 0 without sales as empty.
double soldFraction(const CapIncreaseOptionDO& row) {
  if (row.cap() <= 0) return row.sold() > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return static_cast<double>(row.sold()) / static_cast<double>(row.cap());
}

}  // namespace

bool CapIncreaseInteractor::isExcluded(const std::string& optionId) const {
  return std::find(optionsIncreaseExcluded_.begin(), optionsIncreaseExcluded_.end(), optionId) !=
         optionsIncreaseExcluded_.end();
}

// A deal that is not found leaves the earlier deal and proposal cached. Exclusions and accepted
// caps carry over from one fetch to the next.
std::shared_ptr<CapIncreaseDO> CapIncreaseInteractor::fetchDealWithUUID(const std::string& uuid) {
  auto manager = dataManager();
  auto deal = manager ? manager->fetchDealWithIdentifier(uuid) : nullptr;
  if (!deal) {
    if (auto output = presenter()) output->didFailFetchDeal(CapIncreaseError::capIncreaseFetchDealError());
    return nullptr;
  }
  cachedDeal_ = deal;
  auto result = calculate(std::nullopt, std::nullopt);
  if (auto output = presenter()) output->didFetchDeal(result);
  return result;
}

std::shared_ptr<CapIncreaseDO> CapIncreaseInteractor::calculateUpdateWithPercent(std::int64_t percent) {
  return calculate(percent, std::nullopt);
}

std::shared_ptr<CapIncreaseDO> CapIncreaseInteractor::calculateUpdateWithPercent(
    std::int64_t percent, const std::optional<std::string>& addingOptionId,
    const std::optional<std::string>& removingOptionId) {
  // Adding wins when both identifiers are given. The erase drops every copy, so enabling an option
  // once undoes repeated disabling.
  if (addingOptionId) {
    std::erase(optionsIncreaseExcluded_, *addingOptionId);
  } else if (removingOptionId) {
    optionsIncreaseExcluded_.push_back(*removingOptionId);
  }
  return calculate(percent, std::nullopt);
}

std::shared_ptr<CapIncreaseDO> CapIncreaseInteractor::calculateUpdateWithUnits(std::int64_t units) {
  return calculate(std::nullopt, units);
}

std::shared_ptr<CapIncreaseDO> CapIncreaseInteractor::calculate(std::optional<std::int64_t> percentGiven,
                                                                std::optional<std::int64_t> unitsGiven) {
  const auto options = cachedDeal_ ? cachedDeal_->options() : std::vector<std::shared_ptr<KVOption>>{};
  std::int64_t total = 0;
  for (const auto& option : options) {
    if (!isExcluded(option->identifier().value_or(""))) total += option->capUnitsValue();
  }

  std::int64_t percent = kDefaultPercent;
  std::int64_t units = 0;
  if (unitsGiven) {
    // The upper bound is kept at 0 or more because std::clamp needs its bounds in order.
    units = std::clamp<std::int64_t>(*unitsGiven, 0, std::max<std::int64_t>(total, 0));
    // The percent is rounded down, so the shares made from it can fall short of the units: 10
    // units on a total of 80 are 12.5, kept as 12. Caps of 50 and 30 then get 6 and 3, and the
    // missing 1 is added further down.
    percent = total <= 0 ? 0 : floorOf(static_cast<float>(units) / static_cast<float>(total) * 100.0f);
  } else {
    percent = std::max<std::int64_t>(percentGiven.value_or(kDefaultPercent), 0);
    units = std::max<std::int64_t>(shareOf(total, percent), 0);
  }

  CapIncreaseDO::Options rows;
  rows.reserve(options.size());
  // Excluded options keep a row with an increase of 0, though they are left out of the total
  // above.
  for (const auto& option : options) {
    const std::string identifier = option->identifier().value_or("");
    const bool excluded = isExcluded(identifier);
    const auto title = option->title();
    const std::int64_t cap = option->capUnitsValue();
    rows.push_back(std::make_shared<CapIncreaseOptionDO>(
        identifier, title && !title->empty() ? *title : std::string("--"), option->soldUnitsValue(), cap,
        excluded ? 0 : std::max<std::int64_t>(shareOf(cap, percent), 0),
        excluded ? IncreaseStatus::excluded : IncreaseStatus::pending));
  }
  // Most sold out first; the identifier settles ties so the order does not depend on the store.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    const double fa = soldFraction(*a);
    const double fb = soldFraction(*b);
    // Two infinite fractions compare equal, so options with sales and a cap of 0 are ordered by
    // identifier as well.
    if (fa != fb) return fa > fb;
    return a->identifier() < b->identifier();
  });

  std::int64_t sum = 0;
  for (const auto& row : rows) sum += row->increase();
  const std::int64_t remainder = units - sum;
  if (remainder != 0) {
    // From the back, the first pending row is the least sold out. It takes the whole remainder,
    // and excluded rows are passed over so that they stay at 0. The row is replaced because its
    // increase cannot be changed in place.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      const auto& row = *it;
      if (row->increaseStatus() != IncreaseStatus::pending) continue;
      *it = std::make_shared<CapIncreaseOptionDO>(row->identifier(), row->title(), row->sold(), row->cap(),
                                                  std::max<std::int64_t>(row->increase() + remainder, 0),
                                                  row->increaseStatus());
      break;
    }
  }

  const auto dealTitle = cachedDeal_ ? cachedDeal_->title() : std::nullopt;
  cachedDO_ = std::make_shared<CapIncreaseDO>(cachedDeal_ ? cachedDeal_->identifier().value_or("") : std::string(),
                                              dealTitle && !dealTitle->empty() ? *dealTitle : std::string("--"),
                                              total, percent, units, std::move(rows));
  return cachedDO_;
}

// Holds the display object it starts with until the last answer, so a calculation made meanwhile
// changes neither the caps sent nor the rows reported.
void CapIncreaseInteractor::updateCap() {
  auto capDO = cachedDO_;
  if (!capDO) {
    if (auto output = presenter()) output->didFailUpdate(CapIncreaseError::capIncreaseError());
    return;
  }

  // One gathering per update: the answers still running, and whether every request has started.
  struct Gathering {
    int running = 0;
    // An answer arriving while the loop still runs could bring the count to 0 between two options;
    // this holds the report back until all have been gone through.
    bool started = false;
    bool reported = false;
  };
  auto gathering = std::make_shared<Gathering>();
  // Weak, so a pending answer does not keep the interactor alive. If it is gone, the rows still
  // get their status but nothing is reported.
  std::weak_ptr<CapIncreaseInteractor> weakSelf = weak_from_this();
  auto finishIfDone = [gathering, weakSelf, capDO] {
    if (!gathering->started || gathering->running > 0 || gathering->reported) return;
    gathering->reported = true;
    foundation::RunLoop::main().post([weakSelf, capDO] {
      auto self = weakSelf.lock();
      if (!self) return;
      if (auto output = self->presenter()) output->didUpdateWithDO(capDO);
    });
  };

  auto manager = dataManager();
  for (const auto& row : capDO->options()) {
    if (isExcluded(row->identifier())) {
      row->setIncreaseStatus(IncreaseStatus::excluded);
      continue;
    }
    const std::int64_t newCap = row->cap() + row->increase();
    const auto accepted = acceptedCaps_.find(row->identifier());
    // With a cap of 50 and an increase of 15, an accepted 65 is not sent again, while a new
    // proposal of 70 is.
    if (row->increase() <= 0 || (accepted != acceptedCaps_.end() && accepted->second == newCap)) {
      row->setIncreaseStatus(IncreaseStatus::done);
      continue;
    }
    // A cap set elsewhere meanwhile, or by the earlier update, is not overwritten with one computed
    // from the cap before it.
    if (row->increaseStatus() == IncreaseStatus::changed || row->increaseStatus() == IncreaseStatus::earlier) continue;
    // A failed row is not passed over by the next update, so it is tried again then.
    if (!manager) {
      row->setIncreaseStatus(IncreaseStatus::failed);
      continue;
    }
    row->setIncreaseStatus(IncreaseStatus::pending);
    // Counted before the request is handed over, so that even an immediate answer finds itself
    // counted.
    ++gathering->running;
    auto tell = [gathering, weakSelf, row, newCap, finishIfDone](const KVActionResult& result) {
      if (result.done()) {
        row->setIncreaseStatus(IncreaseStatus::done);
        if (auto self = weakSelf.lock()) self->acceptedCaps_[row->identifier()] = newCap;
      } else if (result.kind == KVActionResult::Kind::kNotKnown) {
        row->setIncreaseStatus(IncreaseStatus::unknown);
      } else if (result.kind == KVActionResult::Kind::kOtherwise) {
        const bool earlier = result.error && result.error->domain() == CapIncreaseError::defaultDomain() &&
                             result.error->code() == CapIncreaseError::capSetByEarlierUpdate;
        // Either status makes later updates of this display object skip the row; a new calculation
        // replaces it with a pending one. An error of another domain counts as changed, without a
        // held cap.
        row->setIncreaseStatus(earlier ? IncreaseStatus::earlier : IncreaseStatus::changed);
        row->setHeldCap(result.error ? CapIncreaseError::heldCapOf(*result.error) : std::nullopt);
      } else {
        row->setIncreaseStatus(IncreaseStatus::failed);
      }
      // Lowered only after the row has its status, so the report never shows a row whose answer is
      // still being applied.
      --gathering->running;
      finishIfDone();
    };
    KVUnsettledActions::Action action;
    action.key = {KVAPIClientFactory::kv_currentmerchantId().value_or(""), KVActionKind::kCapIncrease, row->identifier()};
    const CapIncreaseSentCap sentCap{newCap, row->cap()};
    // The casts below name exactly this type; a value stored as another type would be taken for no
    // earlier update.
    action.sent = sentCap;
    // The option's cap at the back end: the cap asked, the cap before, the cap an earlier update
    // of this option asked (the merchant's own, whose outcome was not known), or another one.
    action.check = [manager, dealId = capDO->identifier(), optionId = row->identifier(), newCap,
                    capBefore = row->cap()](const std::any* earlier) -> KVOutcomeCheck::StateCheck {
      const auto* sent = earlier ? std::any_cast<CapIncreaseSentCap>(earlier) : nullptr;
      // Copied out of the pointer, because the check returned here may run after the earlier value
      // is gone.
      const std::optional<CapIncreaseSentCap> earlierCap = sent ? std::optional<CapIncreaseSentCap>(*sent) : std::nullopt;
      return [manager, dealId, optionId, newCap, capBefore, earlierCap](const KVOutcomeCheck::StateCompletion& done) {
        manager->requestCapStateForDeal(dealId, optionId, newCap, capBefore, earlierCap, done);
      };
    };
    // Both caps have to match: 65 computed from 50 is not the same request as 65 computed from 60.
    action.asksAs = [sentCap](const std::any& other) {
      const auto* sent = std::any_cast<CapIncreaseSentCap>(&other);
      return sent && *sent == sentCap;
    };
    action.send = [manager, dealId = capDO->identifier(), optionId = row->identifier(),
                   newCap](KVUnsettledActions::SendCompletion sent) {
      manager->updateCapForDeal(dealId, optionId, newCap,
                                [sent](bool success, const std::optional<foundation::DomainError>& error) {
                                  if (success) return sent(std::nullopt);
                                  // A failure without an error gets a substitute, since an empty
                                  // value here means success.
                                  sent(error ? *error : KVClientSupport::emptyAnswerError());
                                });
    };
    // A cap whose outcome was not known is looked up before it is sent again, from any screen.
    KVUnsettledActions::shared().perform(std::move(action), tell);
  }
  // This last call reports an update in which no request was needed or every answer has already
  // come.
  gathering->started = true;
  finishIfDone();
}
