/*
 * Supplies the merchant list from one of two places: the user kept in the app's configuration, or
 * a request made with that user's login. The stored list answers within the call itself; otherwise
 * control passes to the request, whose callback reports either merchants or an error, not both.
 */
#include "Source/account/MerchantSelector/MTMerchantSelectorDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVMerchantAPIClient.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVError.h"

namespace {

std::shared_ptr<KVUser> appUser() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  return configuration ? configuration->appUser() : nullptr;
}

}  // namespace

void MTMerchantSelectorDataManager::merchantsFromConfiguration(bool fromConfiguration, MerchantsCompletion completion) {
  auto user = appUser();
  if (fromConfiguration && user) {
    auto merchants = user->merchants();
    // An empty stored list doesn't count as an answer: it falls through to the request below.
    if (!merchants.empty()) {
      if (completion) completion(merchants, std::nullopt);
      return;
    }
  }
  mt_merchantsFromAPIOnCompletion(std::move(completion));
}

void MTMerchantSelectorDataManager::mt_merchantsFromAPIOnCompletion(MerchantsCompletion completion) {
  auto client = KVAPI::merchantClient();
  auto user = appUser();
  if (!client || !user) {
    // Without a client or a stored user there is no login to send, so the failure is reported at
    // once.
    if (completion) completion(std::nullopt, KVError::errorWithCode(14002));
    return;
  }
  const auto password = user->loginPassword();
  client->getMerchantAccounts(
      user->loginName(), password ? std::optional<foundation::Secret>(foundation::Secret(*password)) : std::nullopt,
      [completion](const std::shared_ptr<KVUser>& answered, const std::optional<foundation::DomainError>& error) {
        // The callback captures the completion alone, not this object, so it doesn't depend on the
        // data manager still being there.
        if (!completion) return;
        if (error || !answered) {
          // A reply with neither error nor user still counts as a failure and gets code 1000.
          completion(std::nullopt, error ? error : std::optional<foundation::DomainError>(KVError::errorWithCode(1000)));
          return;
        }
        completion(answered->merchants(), std::nullopt);
      });
}
