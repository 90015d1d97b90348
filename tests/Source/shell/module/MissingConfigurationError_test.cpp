/*
 * Checks that the missing-configuration error carries a snapshot of the login state and that the
 * token's text does not appear in it. The fixture opens an in-memory store, creates a
 * configuration and hands it to the shared configuration manager. Tests then change that
 * configuration's user and read the snapshot, either directly or through the error's user info.
 * The store has to be up before any entity is created.
 */
#include <gmock/gmock.h>

#include "ModuleTestSupport.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/backend/model/generated/KVModel.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/module/MissingConfigurationError.h"
#include "platform/store/Stack.h"

namespace module_test {
namespace {

// Distinctive enough that finding it in a snapshot can only mean the token was copied there.
constexpr const char* kToken = "tok-5f1c2a9e-secret";

class MissingConfigurationErrorTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // A failure here ends the set-up and skips the test body, while TearDown still runs.
    ASSERT_TRUE(KVModel::setUpInMemoryStore());
    KVConfigurationManager::sharedMananger().setConfiguration(nullptr);
    configuration = KVConfiguration::createEntity();
    KVConfigurationManager::sharedMananger().setConfiguration(configuration);
  }
  void TearDown() override {
    // The shared manager outlives the test, so it drops the entity before the store is cleaned up.
    KVConfigurationManager::sharedMananger().setConfiguration(nullptr);
    KVModel::cleanUp();
    ModuleTest::TearDown();
  }
  std::shared_ptr<KVConfiguration> configuration;
};

TEST_F(MissingConfigurationErrorTest, TheSnapshotOfTheLoginState) {
  struct Case {
    const char* name;
    std::function<void(KVConfiguration&)> setUp;
    std::map<std::string, std::string> expected;  // besides "context" and "contextCount"
  };
  const Case cases[] = {
      {"NobodyLoggedIn", [](KVConfiguration&) {},
       {{"token", "No TOKEN"}, {"uid", "N/A"}, {"mid", "N/A"}, {"permalink", "N/A"}, {"accessLevel", "N/A"},
        {"staffMode", "N/A"}}},
      {"UserWithTokenAndMerchant",
       [](KVConfiguration& c) {
         // The merchant's identifier comes out as "permalink" and its UUID as "mid": "blue-door"
         // and "9d1e-mid" in this row. The token is reported as present, without its text.
         auto user = KVUser::createEntity();
         user->setIdentifier(std::string("user-7"));
         user->setToken(std::string(kToken));
         user->setStaffModeValue(true);
         auto merchant = KVMerchant::createEntity();
         merchant->setIdentifier(std::string("blue-door"));
         merchant->setUuid(std::string("9d1e-mid"));
         merchant->setAccessLevelValue(2);
         user->setMerchantLogin(merchant);
         c.setAppUser(user);
       },
       {{"token", "With TOKEN"}, {"uid", "user-7"}, {"mid", "9d1e-mid"}, {"permalink", "blue-door"},
        {"accessLevel", "2"}, {"staffMode", "true"}}},
      {"MerchantWithoutUUIDOrAccessLevel",
       [](KVConfiguration& c) {
         // With a user whose staff mode was never set the snapshot says "false"; "N/A" is for no
         // user at all. An unset UUID or access level gives "N/A" even though a merchant exists.
         auto user = KVUser::createEntity();
         user->setIdentifier(std::string("user-8"));
         auto merchant = KVMerchant::createEntity();
         merchant->setIdentifier(std::string("green-door"));
         user->setMerchantLogin(merchant);
         c.setAppUser(user);
       },
       {{"token", "No TOKEN"}, {"uid", "user-8"}, {"mid", "N/A"}, {"permalink", "green-door"},
        {"accessLevel", "N/A"}, {"staffMode", "false"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one configuration, so the previous row's user is removed before the next one
    // is set up.
    configuration->setAppUser(nullptr);
    c.setUp(*configuration);
    const auto snapshot = MissingConfigurationError::configurationDescription();
    for (const auto& [key, value] : c.expected) EXPECT_EQ(snapshot.at(key), value) << key;
    auto context = store::Stack::contextForCurrentThread();
    EXPECT_EQ(snapshot.at("context"), context->description());
    // The count is read after the snapshot was taken, so the two agree only if taking it registers
    // no objects.
    EXPECT_EQ(snapshot.at("contextCount"), std::to_string(context->registeredObjectCount()));
    // Six expected entries plus the two for the context make eight; an unexpected extra key fails
    // here.
    EXPECT_EQ(snapshot.size(), 8u);
    // Looks through all values, not just "token", in case the text turns up under another key.
    for (const auto& [key, value] : snapshot) EXPECT_EQ(value.find(kToken), std::string::npos) << key;
  }
}

TEST_F(MissingConfigurationErrorTest, WithoutAStoreTheContextIsEmpty) {
  KVConfigurationManager::sharedMananger().setConfiguration(nullptr);
  // TearDown calls cleanUp again after this test, so it has to tolerate a second call.
  KVModel::cleanUp();
  // The snapshot must still be complete with neither store nor configuration, since that is when
  // such an error may be needed.
  const auto snapshot = MissingConfigurationError::configurationDescription();
  EXPECT_EQ(snapshot.at("context"), "");
  EXPECT_EQ(snapshot.at("contextCount"), "0");
  EXPECT_EQ(snapshot.at("token"), "No TOKEN");
}

TEST_F(MissingConfigurationErrorTest, TheErrorCarriesTheSnapshotAndOffersNoRecovery) {
  auto user = KVUser::createEntity();
  user->setToken(std::string(kToken));
  configuration->setAppUser(user);
  const auto error = MissingConfigurationError::configurationError();
  EXPECT_EQ(error.code(), -1);
  EXPECT_EQ(error.domain(), MTAbstractError::defaultDomainForClassName("MissingConfigurationError"));
  EXPECT_FALSE(error.underlyingError());
  // With no options and no attempter, the cancel button's title is the one choice the error
  // suggests.
  EXPECT_FALSE(error.localizedRecoveryOptions());
  EXPECT_FALSE(error.recoveryAttempter());
  EXPECT_EQ(error.suggestedCancelButtonTitle(), KVLocalizedString("general_general_ok"));
  EXPECT_EQ(error.userInfo().at("token"), "With TOKEN");
  // Searching the dumped text covers keys and nested values as well.
  EXPECT_EQ(error.userInfo().dump().find(kToken), std::string::npos);
  EXPECT_EQ(std::string(MissingConfigurationError::kDomain), "MissingConfigurationError");
  EXPECT_EQ(MissingConfigurationError::kCode, -1);
}

}  // namespace
}  // namespace module_test
