#include "Source/account/Setup/MTSetupInteractor.h"

#include "Source/account/Setup/MTSetupError.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/router/MTFloatingActionManager.h"
#include "platform/foundation/NotificationCenter.h"

void MTSetupInteractor::setAppMerchantWithIdentifier(const std::string& merchantIdentifier) {
  auto data = dataManager();
  if (!data || !data->setAppMerchantWithIdentifier(merchantIdentifier)) {
    if (auto output = presenter()) {
      output->didFailSetupMerchant(
          MTSetupError::setupMerchantError(std::make_shared<KVError>(KVError::errorWithCode(1000))));
    }
    return;
  }
  // The business before is left from here on (the session already names the new one): its
  // notices end now, not once the new one's features have been read.
  MTNotificationManager::postBusinessNoticesDidEndNotification();
  mt_requestSelectedMerchantInfo();
}

std::optional<std::string> MTSetupInteractor::mt_createLoginMerchantWithMerchant(
    const std::shared_ptr<KVMerchant>& merchant) {
  return merchant ? merchant->identifier() : std::nullopt;
}

void MTSetupInteractor::mt_requestSelectedMerchantInfo() {
  auto data = dataManager();
  data->getMessages();
  auto me = shared_from_this();
  // The pending request keeps the presenter: nothing else may hold a run without screens.
  auto output = presenter();
  data->getMerchantFeaturesOnCompletion(
      [me, output](const std::shared_ptr<KVMerchant>& answered, const std::optional<foundation::DomainError>& error) {
        auto data = me->dataManager();
        data->persistMerchantInfo();
        auto merchant = (answered && !error) ? answered : data->currentMerchant();
        const auto identifier = mt_createLoginMerchantWithMerchant(merchant);
        if (!identifier) {
          auto underlying = error ? std::make_shared<foundation::DomainError>(*error) : nullptr;
          if (output) output->didFailSetupMerchant(MTSetupError::setupMerchantError(underlying));
          return;
        }
        // The registration goes now, whatever the setup presents next (the tablet's first-login
        // tour comes before the login finishes): its business's pushes count from its answer. The
        // device token is asked for too, for a first login that has none yet.
        auto& push = KVPushRegistrationManagerProtocol::shared();
        push.clearLocalNotifications();
        push.registerForRemoteNotifications();
        push.registerForNotificationChannels();
        if (output) output->didSetupMerchant(*identifier);
        foundation::NotificationCenter::defaultCenter().post(MTFloatingActionManager::kMerchantFeaturesDidChangeKey, me);
      });
}
