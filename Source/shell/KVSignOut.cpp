#include "Source/shell/KVSignOut.h"

#include <optional>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVAuthAPIClient.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVManagedObject.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/tracking/Tracking.h"
#include "platform/services/CrashReporter.h"

void KVSignOut::endSessionNow() {
  // No secret outlives the session: the stored login name and password go with the token, in one
  // write and the log-out's first, so that a kill after any of its writes leaves a start with no
  // login to restore, and nothing of it that a later start would have to find. The withdrawal
  // below reads the login from memory, and its record keeps what it needs on its own.
  KVBasicStore::removeInKeyChainKeys({kUserTokenStoreKey, kUserNameStoreKey, kUserPasswordStoreKey});
  MTNotificationManager::postBusinessNoticesDidEndNotification();
  KVPushRegistrationManagerProtocol::shared().unregisterForNotificationChannels();
  if (auto auth = KVAPI::authClient()) auth->logout();
  services::CrashReporter::shared().setUserIdentifier(std::nullopt);
  Tracking::SXUpdateUserId(std::nullopt);
  Tracking::SXUpdateMerchantId(std::nullopt);
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  if (auto user = configuration ? configuration->appUser() : nullptr) {
    user->setToken(std::nullopt);
    user->setLoginPassword(std::nullopt);
  }
  KVManagedObject::persistContext();
  KVBasicStore::setNilNumber(std::optional<double>(), kUserStaffMode);
}
