#include "Source/growth/CapIncrease/CapIncreaseDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVDealAPIClient.h"
#include "Source/backend/KVRequestOutcome.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

std::shared_ptr<KVDeal> CapIncreaseDataManager::fetchDealWithIdentifier(const std::string& identifier) {
  return KVDeal::fetchWithIdentifier(identifier);
}

void CapIncreaseDataManager::updateCapForDeal(const std::string& dealId, const std::string& optionId,
                                              std::int64_t newCap, UpdateCompletion completion) {
  auto client = KVAPI::dealClient();
  if (!client || newCap < 0) {
    // Nothing to send with: fail on the main queue like any answer.
    foundation::RunLoop::main().post([completion] {
      if (completion) completion(false, KVClientSupport::notOfferedError());
    });
    return;
  }
  client->increaseCapForOption(optionId, dealId, static_cast<std::uint64_t>(newCap),
                               [completion](bool success, const KVDealAPIClient::Error& error) {
                                 if (completion) completion(success && !error, error);
                               });
}

namespace {

// The record holds a cap, not who set it: the cap asked is read as this update, the cap before
// (this update's or the earlier one's) as none, the cap the merchant's own earlier update asked as
// that update made, any other as a change made elsewhere meanwhile.
void settleCapOfDeal(const std::shared_ptr<KVDeal>& deal, const std::string& optionId, std::int64_t newCap,
                     std::int64_t capBefore, const std::optional<CapIncreaseSentCap>& earlier,
                     const KVOutcomeCheck::StateCompletion& completion) {
  if (deal) {
    for (const auto& option : deal->options()) {
      if (!option || option->identifier() != optionId) continue;
      const std::int64_t held = option->capUnitsValue();
      if (held == newCap) return completion(KVActionState::kDone, std::nullopt);
      if (held == capBefore || (earlier && held == earlier->capBefore)) {
        return completion(KVActionState::kNotDone, std::nullopt);
      }
      if (earlier && held == earlier->cap) {
        // This update was computed from a cap the earlier one replaced: sent over it, it would
        // set a cap the merchant never saw. Told, for the merchant to raise again from there.
        foundation::Log::info("an option's cap holds the merchant's earlier update: asked ", newCap, ", earlier ",
                              earlier->cap);
        return completion(KVActionState::kOtherwise, CapIncreaseError::capSetByEarlierUpdateError(held));
      }
      foundation::Log::info("an option's cap was changed elsewhere: asked ", newCap, ", before ", capBefore, ", held ",
                            held);
      return completion(KVActionState::kOtherwise, CapIncreaseError::capChangedElsewhereError(held));
    }
  }
  completion(KVActionState::kNotKnown, std::nullopt);
}

}  // namespace

void CapIncreaseDataManager::requestCapStateForDeal(const std::string& dealId, const std::string& optionId,
                                                    std::int64_t newCap, std::int64_t capBefore,
                                                    const std::optional<CapIncreaseSentCap>& earlier,
                                                    KVOutcomeCheck::StateCompletion completion) {
  auto client = KVAPI::dealClient();
  if (!completion) return;
  if (!client) {
    return foundation::RunLoop::main().post([completion] { completion(KVActionState::kNotKnown, std::nullopt); });
  }
  client->getDealDetails(dealId, [client, dealId, optionId, newCap, capBefore, earlier, completion](const std::shared_ptr<KVDeal>& deal,
                                                                              const KVDealAPIClient::Error& error) {
    if (!error) return settleCapOfDeal(deal, optionId, newCap, capBefore, earlier, completion);
    if (KVRequestOutcomes::of(error) != KVRequestOutcome::kNotSent) return completion(KVActionState::kNotKnown, error);
    client->getIncreasableDealsWithOnCompletion(
        [dealId, optionId, newCap, capBefore, earlier, completion](const std::optional<KVDealAPIClient::Deals>& deals,
                                               const KVDealAPIClient::Error& error) {
          if (error || !deals) return completion(KVActionState::kNotKnown, error);
          for (const auto& deal : *deals) {
            if (deal && deal->identifier() == dealId) {
              return settleCapOfDeal(deal, optionId, newCap, capBefore, earlier, completion);
            }
          }
          completion(KVActionState::kNotKnown, std::nullopt);
        });
  });
}
