#include "Source/shell/KVMerchantInformationManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVMerchantAPIClient.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "platform/foundation/RunLoop.h"

void KVMerchantInformationManager::checkMerchantInformation() {
  if (!KVConfigurationManager::sharedMananger().autologin()) return;
  // Nothing is asked for a login the country block holds (a start restores the stored login
  // here); under a required update the check waits at the request door like any other.
  if (KVCountryBlocker::applies()) return;
  const double now = foundation::RunLoop::main().now();
  const double last = KVBasicStore::numberForKey(kLastMerchantInfoCheckTimeInterval).value_or(0);
  // Kept across runs, so a wall time; one later than now means the clock stepped back since,
  // and the time passed is not known: the refresh is due.
  if (last <= now && now - last <= kMerchantInfoCheckInterval) return;
  KVBasicStore::setNilNumber(now, kLastMerchantInfoCheckTimeInterval);
  kv_checkMerchantInformation();
}

void KVMerchantInformationManager::checkMerchantInformationForAutologin() { kv_checkMerchantInformation(); }

void KVMerchantInformationManager::kv_checkMerchantInformation() {
  auto client = KVAPI::merchantClient();
  if (!client) return;
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  auto merchant = user ? user->merchantLogin() : nullptr;
  const auto loginName = user ? user->loginName() : std::nullopt;
  const auto password = user && user->loginPassword() ? std::optional<foundation::Secret>(*user->loginPassword())
                                                      : std::nullopt;
  client->getMerchantAccounts(loginName, password, [client, merchant](const auto&, const auto&) {
    // Whatever the accounts' outcome, the features of the merchant taken at the start.
    client->getMerchantFeaturesForMerchant(merchant, [](const std::shared_ptr<KVMerchant>& result,
                                                        const std::optional<foundation::DomainError>& error) {
      if (result && !error) KVPushRegistrationManagerProtocol::shared().registerForNotificationChannels();
    });
  });
}
