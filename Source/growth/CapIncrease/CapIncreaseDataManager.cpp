#include "Source/growth/CapIncrease/CapIncreaseDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVDealAPIClient.h"
#include "Source/backend/KVRequestOutcome.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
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

void settleCapOfDeal(const std::shared_ptr<KVDeal>& deal, const std::string& optionId, std::int64_t newCap,
                     const KVOutcomeCheck::StateCompletion& completion) {
  if (deal) {
    for (const auto& option : deal->options()) {
      if (!option || option->identifier() != optionId) continue;
      return completion(option->capUnitsValue() >= newCap ? KVActionState::kDone : KVActionState::kNotDone,
                        std::nullopt);
    }
  }
  completion(KVActionState::kNotKnown, std::nullopt);
}

}  // namespace

void CapIncreaseDataManager::requestCapStateForDeal(const std::string& dealId, const std::string& optionId,
                                                    std::int64_t newCap, KVOutcomeCheck::StateCompletion completion) {
  auto client = KVAPI::dealClient();
  if (!completion) return;
  if (!client) {
    return foundation::RunLoop::main().post([completion] { completion(KVActionState::kNotKnown, std::nullopt); });
  }
  client->getDealDetails(dealId, [client, dealId, optionId, newCap, completion](const std::shared_ptr<KVDeal>& deal,
                                                                              const KVDealAPIClient::Error& error) {
    if (!error) return settleCapOfDeal(deal, optionId, newCap, completion);
    if (KVRequestOutcomes::of(error) != KVRequestOutcome::kNotSent) return completion(KVActionState::kNotKnown, error);
    client->getIncreasableDealsWithOnCompletion(
        [dealId, optionId, newCap, completion](const std::optional<KVDealAPIClient::Deals>& deals,
                                               const KVDealAPIClient::Error& error) {
          if (error || !deals) return completion(KVActionState::kNotKnown, error);
          for (const auto& deal : *deals) {
            if (deal && deal->identifier() == dealId) return settleCapOfDeal(deal, optionId, newCap, completion);
          }
          completion(KVActionState::kNotKnown, std::nullopt);
        });
  });
}
