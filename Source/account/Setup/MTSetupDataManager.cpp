/*
 * Switches the application user to another merchant, fetches that merchant's features and copies
 * its details into the key-value store. Everything starts from the user's merchant login, so
 * setAppMerchantWithIdentifier has to succeed before the features are requested or the details
 * persisted; otherwise those calls work on the previous merchant.
 */
#include "Source/account/Setup/MTSetupDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVMerchantAPIClient.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVMessagesManagerProtocol.h"
#include "Source/tracking/Tracking.h"
#include "platform/services/CrashReporter.h"

namespace {

std::shared_ptr<KVUser> appUser() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  return configuration ? configuration->appUser() : nullptr;
}

}  // namespace

void MTSetupDataManager::getMerchantFeaturesOnCompletion(FeaturesCompletion completion) {
  auto client = KVAPI::merchantClient();
  auto merchant = currentMerchant();
  // Without a client or a merchant the completion runs before this method returns, with a null
  // merchant and error 1000, so callers must be ready for a synchronous answer.
  if (!client || !merchant) {
    if (completion) completion(nullptr, KVError::errorWithCode(1000));
    return;
  }
  client->getMerchantFeaturesForMerchant(
      merchant, [completion](const std::shared_ptr<KVMerchant>& answered, const std::optional<foundation::DomainError>& error) {
        if (completion) completion(answered, error);
      });
}

void MTSetupDataManager::persistMerchantInfo() {
  auto merchant = currentMerchant();
  std::optional<std::string> reportingId;
  // The UUID is preferred, but an empty one counts as missing: with UUID "" and identifier "42",
  // "42" is reported. With no merchant, the crash reporter and the tracking both receive no value.
  if (merchant) reportingId = (merchant->uuid() && !merchant->uuid()->empty()) ? merchant->uuid() : merchant->identifier();
  services::CrashReporter::shared().setUserIdentifier(reportingId);
  Tracking::SXUpdateMerchantId(reportingId);

  // Each key is written even when its value is missing, so nothing from the previous merchant
  // stays behind beside the new one's details.
  KVBasicStore::setNilString(merchant ? merchant->identifier() : std::nullopt, kMerchantIdStoreKey);
  KVBasicStore::setNilString(merchant ? merchant->uuid() : std::nullopt, kMerchantUUIDStoreKey);
  KVBasicStore::setNilString(merchant ? merchant->name() : std::nullopt, kMerchantNameStoreKey);
  KVBasicStore::setNilString(merchant ? merchant->permalink() : std::nullopt, kMerchantPermalinkStoreKey);
  const auto level = merchant ? merchant->accessLevel() : std::nullopt;
  if (level) {
    KVBasicStore::setNilNumber(*level, kUserAccessLevel);
  } else {
    KVBasicStore::setNilNumber(std::optional<double>(), kUserAccessLevel);
  }
  const auto bookings = merchant ? merchant->bookingsEnabled() : std::nullopt;
  const auto byName = merchant ? merchant->byNameEnabled() : std::nullopt;
  // The test is for presence, not truth: a flag that is false is stored as false, and only an
  // unknown one is written as no value.
  KVBasicStore::setNilObject(bookings ? std::optional<foundation::Json>(*bookings) : std::nullopt, kMerchantBookingsEnabled);
  KVBasicStore::setNilObject(byName ? std::optional<foundation::Json>(*byName) : std::nullopt, kMerchantByNameEnabled);
}

void MTSetupDataManager::getMessages() { KVMessagesManagerProtocol::sharedInstance().getMessages(); }

bool MTSetupDataManager::setAppMerchantWithIdentifier(const std::string& identifier) {
  auto merchant = KVMerchant::fetchWithIdentifier(identifier);
  auto user = appUser();
  // Both lookups come before the first change, so a false result leaves the user's merchant login
  // as it was. A missing application user also gives false.
  if (!merchant || !user) return false;
  user->setMerchantLogin(merchant);
  KVManagedObject::persistContext();
  return true;
}

std::shared_ptr<KVMerchant> MTSetupDataManager::currentMerchant() {
  auto user = appUser();
  return user ? user->merchantLogin() : nullptr;
}
