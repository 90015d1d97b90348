#pragma once

// A logged-in merchant whose device registers for pushes against the sandbox, with what the back
// end heard of its registrations and withdrawals, and what the device's record keeps of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Source/account/MTAccountModules.h"
#include "Source/backend/KVAPI.h"
#include "Source/backend/KVAPIClientFactory.h"
#include "Source/backend/KVPushAPIClient.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/notifications/KVPushRegistrationManager.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/Keychain.h"
#include "platform/net/DataTask.h"
#include "tests/Source/notifications/NotificationsFixture.h"
#include "tests/support/RaiseBlock.h"

namespace notifications_test {

inline const std::vector<unsigned char> kDeviceToken{0x05, 0x06};
inline constexpr const char* kDeviceTokenText = "0506";

class WithdrawalFixture : public NotificationsFixture {
 protected:
  void TearDown() override {
    KVApplicationBlock::reset();
    Alert::discardWaitingAlerts();
    KVPushRegistrationManagerProtocol::setShared(nullptr);
    NotificationsFixture::TearDown();
  }

  static std::string channelsOf(const sandbox::RecordedRequest& request) {
    const auto body = foundation::Json::parse(request.body, nullptr, false);
    return body.is_object() ? body.value("channels", std::string("<none>")) : "<not json>";
  }
  // The registration requests the back end heard, in order.
  static std::vector<sandbox::RecordedRequest> registrationPosts() {
    std::vector<sandbox::RecordedRequest> found;
    for (const auto& request : sandbox().requests()) {
      if (request.method == "POST" && request.path.find("/registration") != std::string::npos) found.push_back(request);
    }
    return found;
  }
  static std::size_t withdrawals() {
    std::size_t n = 0;
    for (const auto& request : registrationPosts()) n += channelsOf(request).empty() ? 1 : 0;
    return n;
  }
  // Whether the back end sends pushes of some business to this device.
  static bool deviceRegistered() {
    bool registered = false;
    sandbox().data().read([&registered](const foundation::Json& data) {
      const auto found = data.find("pushRegistrations");
      if (found == data.end() || !found->is_object()) return;
      for (const auto& [device, registration] : found->items()) {
        registered = registered || registration.value("deviceToken", "") == kDeviceTokenText;
      }
    });
    return registered;
  }
  static std::string registrationPath() {
    return "v2/merchants/" + KVAPIClientFactory::kv_currentmerchantUUID().value_or("") + "/mobile/devices/" +
           KVAPIClientFactory::kv_currentDeviceId().value_or("") + "/registration";
  }
  // The "Authorization" the logged-in merchant's requests carry now.
  static std::string authorizationNow() {
    const auto token = KVAPI::pushClient()->sessionManager()->oAuthToken();
    return token ? "OAuth " + token->reveal() : "<none>";
  }
  // Logged in on the idiom with the account screens, and a registration manager of this test's.
  std::shared_ptr<KVPushRegistrationManager> loggedInWithRegistration(Idiom idiom, StoredLogin login = {}) {
    loggedInWithDashboard(idiom, login);
    MTAccountModules::registerModules();
    auto manager = std::make_shared<KVPushRegistrationManager>();
    KVPushRegistrationManagerProtocol::setShared(manager);
    return manager;
  }
  // Logged in on the phone, this device's registration held by the back end: on its way.
  // (Call it through ASSERT_NO_FATAL_FAILURE.)
  void loggedInWithRegistrationHeld(std::shared_ptr<KVPushRegistrationManager>& manager, std::string& business) {
    manager = loggedInWithRegistration(Idiom::Phone);
    ASSERT_TRUE(currentMerchant()) << "not logged in";
    business = currentMerchant()->uuid().value_or("");
    sandbox().script("POST", registrationPath(), sandbox::Fault::held());
    manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
    ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("registration") == 1; }));
  }
  // The login's secrets that a start now would find: the secret store read again from its file.
  static std::vector<std::string> secretsForTheNextStart() {
    const foundation::Keychain onDisk("next start", foundation::Keychain::standard().filePath());
    std::vector<std::string> found;
    for (const char* key : {kUserTokenStoreKey, kUserNameStoreKey, kUserPasswordStoreKey}) {
      if (onDisk.get(key)) found.push_back(key);
    }
    return found;
  }
  // A withdrawal has been answered and, two minutes of the clock later, it is still the only one.
  static bool oneWithdrawalThenQuiet() {
    if (!waitFor([] {
          settle(0.1);
          return withdrawals() == 1 && settled();
        })) {
      return false;
    }
    settle(120);
    return waitFor(settled) && withdrawals() == 1;
  }
  // The next login, as a login on the login screen leaves it.
  void loginAgain() {
    configuration()->setAppUser(nullptr);
    restoreLogin();
  }
  // Whether the record holds a withdrawal still to be answered.
  static bool withdrawalKept() {
    const auto record = KVPushRegistrationManager::record();
    for (const auto& [business, entry] : record.items()) {
      if (entry.value("wanted", "") == "withdrawn") return true;
    }
    return false;
  }
  // The record's entry of a business (by its merchant UUID), or null.
  static foundation::Json entryFor(const std::string& merchantUuid) {
    const auto record = KVPushRegistrationManager::record();
    for (const auto& [business, entry] : record.items()) {
      if (entry.value("merchantUUID", "") == merchantUuid) return entry;
    }
    return nullptr;
  }
  // Whether the back end sends the business's pushes to this device.
  static bool deviceRegisteredFor(const std::string& merchantUuid) {
    bool registered = false;
    sandbox().data().read([&](const foundation::Json& data) {
      const auto found = data.find("pushRegistrations");
      if (found == data.end() || !found->is_object()) return;
      for (const auto& [key, registration] : found->items()) {
        registered = registered || (registration.value("deviceToken", "") == kDeviceTokenText &&
                                    registration.value("merchantUuid", "") == merchantUuid);
      }
    });
    return registered;
  }
  static std::string merchantUuidOf(const std::string& merchantId) {
    return sandbox().data().merchantWithId(merchantId).value_or(foundation::Json::object()).value("uuid", "");
  }
  // The withdrawals the back end heard for a business, in order.
  static std::vector<sandbox::RecordedRequest> withdrawalsFor(const std::string& merchantUuid) {
    std::vector<sandbox::RecordedRequest> found;
    for (const auto& request : registrationPosts()) {
      if (channelsOf(request).empty() && request.path.find(merchantUuid) != std::string::npos) found.push_back(request);
    }
    return found;
  }
  static bool settled() { return net::DataTask::awaitedTaskCount() == 0 && sandbox().heldRequests() == 0; }
  // Time passes on the manual clock in short steps, each request that leaves meanwhile answered
  // before the next (one long step would run past the deadline of a request sent within it).
  static void passTime(double seconds) {
    for (double passed = 0; passed < seconds; passed += 5) {
      settle(std::min(5.0, seconds - passed));
      ASSERT_TRUE(waitFor(settled)) << "a request was never answered";
    }
  }

  // The country block over the screens, as a country the marketplace no longer serves brings it.
  void raiseCountryBlock() {
    auto country = KVCountry::createEntity();
    country->setIdentifier(std::string("IL"));
    country->setApiCountryCode(std::string("IL"));
    configuration()->setAppCountry(country);
    ASSERT_TRUE(KVCountryBlocker::blockILCountry());
    settle(0.5);
    ASSERT_TRUE(KVRequestDoor::isClosed());
  }
};

}  // namespace notifications_test
