#pragma once

// Header only: suites that use it list `backend` (and `backend_model`) in their DEPS.

#include <memory>
#include <optional>
#include <string>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVAuthAPIClient.h"
#include "Source/backend/KVBookingAPIClient.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/backend/KVNetworkPerformanceRecorder.h"
#include "Source/backend/KVRemoteErrorLogger.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/backend/KVTokenRenewal.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVServer.h"
#include "Source/backend/model/KVUser.h"
#include "Source/backend/model/generated/KVModel.h"
#include "tests/support/SandboxFixture.h"

// The REST clients against the sandbox: a fresh in-memory store with one configuration whose
// country's server is the sandbox (US by default), fresh in-memory network-performance and
// remote-log stand-ins, and a fresh session. `logIn` logs a demo user in as the login module does.
//
//   class MyClientTest : public BackendSandboxFixture {};
//   TEST_F(MyClientTest, ...) {
//     logIn("owner@bluedoor.example", "bluedoor-demo");
//     auto client = KVAPI::clientForClass<KVPlaceAPIClient>();
//     ...; ASSERT_TRUE(waitFor([&] { return done; }));
//   }
class BackendSandboxFixture : public SandboxFixture {
 protected:
  static constexpr const char* kClientId = "sandbox-client";

  void SetUp() override {
    SandboxFixture::SetUp();
    // No re-login of an earlier test's login goes on.
    KVTokenRenewal::shared().logOut();
    // Nor is an earlier test's action left not known looked up first.
    KVUnsettledActions::shared().forgetAll();
    // Nor does an earlier test's block hold this one's requests at the door.
    KVBasicStore::setNilObject(std::nullopt, kRequiredUpdateBlock);
    KVApplicationBlock::reset();
    KVRequestDoor::reset();
    // Nor does a booking reply that an earlier test left unanswered (forgotten at the door, as
    // a run that ends forgets it) keep its booking held against this test's listings.
    KVBookingAPIClient::forgetHolds();
    ASSERT_TRUE(KVModel::setUpInMemoryStore());
    KVConfigurationManager::sharedMananger().setConfiguration(nullptr);
    performance_ = std::make_shared<KVInMemoryNetworkPerformanceRecorder>();
    KVNetworkPerformanceRecorder::setShared(performance_);
    remoteLog_ = std::make_shared<KVInMemoryRemoteErrorLogger>();
    KVRemoteErrorLogger::setShared(remoteLog_);
    configuration_ = KVConfiguration::createEntity();
    configuration_->setClient_id(std::string(kClientId));
    useUS();
  }

  void TearDown() override {
    KVNetworkPerformanceRecorder::setShared(nullptr);
    KVRemoteErrorLogger::setShared(nullptr);
    KVConfigurationManager::sharedMananger().setConfiguration(nullptr);
    KVModel::cleanUp();
    SandboxFixture::TearDown();
  }

  // The application country's server becomes the sandbox under `serverId` ("US_SANDBOX",
  // "EUROPE_SANDBOX" ...); the session is made anew.
  void useServer(const std::string& serverId, const std::string& countryId,
                 const std::optional<std::string>& apiCountryCode) {
    auto server = KVServer::fetchWithIdentifier(serverId);
    if (!server) {
      server = KVServer::createEntity();
      server->setIdentifier(serverId);
    }
    server->setUrl(baseURL());
    auto country = KVCountry::fetchWithIdentifier(countryId);
    if (!country) {
      country = KVCountry::createEntity();
      country->setIdentifier(countryId);
    }
    country->setApiCountryCode(apiCountryCode);
    country->setServer(server);
    configuration_->setAppCountry(country);
    configuration_->setOverrideServer(nullptr);
    KVAPI::refreshConfiguration();
  }
  void useUS() { useServer("US_SANDBOX", "US", "US"); }
  void useEMEA(const std::string& countryCode = "DE") { useServer("EUROPE_SANDBOX", countryCode, countryCode); }

  // Logs a demo user in through the auth client and makes it the application's user, with the
  // merchant of the token answer (and that merchant's UUID from the demo data) as its merchant.
  std::shared_ptr<KVUser> logIn(const std::string& username, const std::string& password) {
    bool done = false;
    std::shared_ptr<KVUser> loggedIn;
    KVAPI::authClient()->authenticateUser(username, foundation::Secret(password),
                                          [&](bool, const std::shared_ptr<KVUser>& user, const auto&) {
                                            loggedIn = user;
                                            done = true;
                                          });
    EXPECT_TRUE(waitFor([&] { return done; }));
    if (!loggedIn) {
      ADD_FAILURE() << "the demo login of " << username << " failed";
      return nullptr;
    }
    auto merchants = loggedIn->merchants();
    if (!merchants.empty()) {
      auto merchant = merchants.front();
      if (auto demo = sandbox().data().merchantWithId(merchant->identifier().value_or(""))) {
        merchant->setUuid(demo->value("uuid", std::string()));
      }
      loggedIn->setMerchantLogin(merchant);
    }
    configuration_->setAppUser(loggedIn);
    KVManagedObject::persistContext();
    return loggedIn;
  }

  std::shared_ptr<KVConfiguration> configuration_;
  std::shared_ptr<KVInMemoryNetworkPerformanceRecorder> performance_;
  std::shared_ptr<KVInMemoryRemoteErrorLogger> remoteLog_;
};
