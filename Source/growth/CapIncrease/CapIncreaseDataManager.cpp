#include "Source/growth/CapIncrease/CapIncreaseDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVDealAPIClient.h"
#include "Source/backend/model/KVDeal.h"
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
