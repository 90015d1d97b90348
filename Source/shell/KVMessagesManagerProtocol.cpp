#include "Source/shell/KVMessagesManagerProtocol.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVMessageAPIClient.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace {

class MessagesManagerStandIn : public KVMessagesManagerProtocol {
 public:
  void getMessages() override {
    if (!isFetchAllowed(KVConfigurationManager::sharedMananger()) || !isFetchDue()) return;
    // Asked before the time is stored, so a fetch held by the block stays due.
    if (KVApplicationBlock::holds("the marketplace's messages")) return;
    // Stored ahead of the answer: a failed request, or no client, also uses up the interval.
    noteFetchStarted();
    auto client = KVAPI::messageClient();
    if (!client) return;
    client->getMessagesPage(kMessagesPage, kMessagesPageSize, [](const auto& messages, const auto& error) {
      if (error) {
        foundation::Log::info("Marketplace messages not fetched: ", error->localizedDescription());
        return;
      }
      foundation::Log::info("Marketplace messages fetched: ", messages ? messages->size() : 0,
                            "; none is shown until the notifications subsystem handles them");
    });
  }
};

std::shared_ptr<KVMessagesManagerProtocol>& installedMessagesManager() {
  static std::shared_ptr<KVMessagesManagerProtocol> manager = std::make_shared<MessagesManagerStandIn>();
  return manager;
}

}  // namespace

bool KVMessagesManagerProtocol::isFetchAllowed(KVConfigurationManager& configManager) {
  // The user is read after autologin(), which may just have rebuilt it from the stores.
  if (!configManager.autologin()) return false;
  const auto configuration = configManager.configuration();
  const auto user = configuration ? configuration->appUser() : nullptr;
  // An unset access level or a missing merchant refuses the fetch below just as staff mode does
  // here.
  if (!user || user->staffModeValue()) return false;
  const auto merchant = user->merchantLogin();
  return merchant && merchant->accessLevel() == 1;
}

bool KVMessagesManagerProtocol::isFetchDue() {
  const double now = foundation::RunLoop::main().now();
  // With no stored time this reads 0, which lies further back than either interval.
  const double last = KVBasicStore::numberForKey(kLastMessagesTimeInterval).value_or(0);
  // The comparison is strict: with a last fetch at 100000 the next is due after 114400, or after
  // 143200 while the reminder flag is set.
  const double interval = KVBasicStore::boolForKey(kUseRemindMessagesTimeInterval) ? kRemindMessagesInterval
                                                                                     : kMessagesInterval;
  // Kept across runs, so a wall time; one later than now means the clock stepped back since,
  // and the time passed is not known: the fetch is due.
  return last > now || now - last > interval;
}

void KVMessagesManagerProtocol::noteFetchStarted() {
  KVBasicStore::setNilNumber(foundation::RunLoop::main().now(), kLastMessagesTimeInterval);
  KVBasicStore::setNilNumber(false, kUseRemindMessagesTimeInterval);
}

void KVMessagesManagerProtocol::forgetLastFetch() {
  KVBasicStore::setNilNumber(std::nullopt, kLastMessagesTimeInterval);
}

KVMessagesManagerProtocol& KVMessagesManagerProtocol::sharedInstance() { return *installedMessagesManager(); }

void KVMessagesManagerProtocol::setShared(std::shared_ptr<KVMessagesManagerProtocol> manager) {
  installedMessagesManager() = manager ? std::move(manager) : std::make_shared<MessagesManagerStandIn>();
}
