// The automation preset: only automation builds apply it; it copies its members to the
// login-state keys (a missing member removes its key) and logs keys and presence, never values.

#include "tests/Source/account/AccountFixture.h"

#include "Source/account/Appium/KVAppium.h"
#include "tests/Source/shell/TempResources.h"

namespace account_test {
namespace {

// Runs KVAppium against a resource file and the fixture's stored login state: a test writes JSON
// as appium.json, applies it, then reads back the store keys and the captured log lines.
// MC_AUTOMATION_PRESET is decided at compile time, so one build exercises only one side of the
// first two tests. The preset has no "server" member, which the second test uses to see a stored
// override removed.
constexpr const char* kPreset = R"({
  "user_id": "7001", "user": "owner@bluedoor.example", "password": "bluedoor-demo",
  "token": "preset-token-0123456789abcdef0123456789abcdef", "country": "US",
  "merchant": "10001", "merchant_uuid": "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01", "merchant_name": "Blue Door Bakery",
  "merchant_booking_enabled": true, "merchant_byname_enabled": false, "merchant_access_level": 1,
  "redemption_welcome_done": true
})";

class AppiumTest : public AccountFixture {
 protected:
  void SetUp() override {
    AccountFixture::SetUp();
    resources_ = std::make_unique<TempResources>();
    // The sink holds this and appends to log_, so it must be taken down before the fixture object
    // goes; TearDown does that first.
    foundation::Log::setSink([this](foundation::LogLevel, const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    foundation::Log::resetSink();
    resources_.reset();
    AccountFixture::TearDown();
  }
  // One string lets a single find() cover the whole log; the newline keeps the end of one line
  // from joining the start of the next into a false match.
  std::string joinedLog() const {
    std::string all;
    for (const auto& line : log_) all += line + "\n";
    return all;
  }

  std::unique_ptr<TempResources> resources_;
  std::vector<std::string> log_;
};

TEST_F(AppiumTest, OnlyAutomationBuildsApplyThePreset) {
  resources_->write("appium.json", kPreset);
#if defined(MC_AUTOMATION_PRESET)
  EXPECT_TRUE(KVAppium::isAppium());
  EXPECT_TRUE(KVAppium::forceOverrideServerFromFile());
#else
  // An ordinary build ignores even a resource that is there.
  EXPECT_FALSE(KVAppium::isAppium());
  // A complete preset was written above, so the refusal comes from the build and not from a
  // missing file.
  EXPECT_FALSE(KVAppium::forceOverrideServerFromFile());
  EXPECT_EQ(stored({kUserTokenStoreKey, true}), "<absent>");
  EXPECT_FALSE(KVBasicStore::stringForKey(kUserIdStoreKey));
#endif
}

TEST_F(AppiumTest, PresetFillsTheLoginStateAndLogsNoValue) {
#if !defined(MC_AUTOMATION_PRESET)
  GTEST_SKIP() << "built without MC_AUTOMATION_PRESET: the preset is not part of this build";
#else
  // Seeded so that "<absent>" below proves a removal; without it the key would be absent anyway.
  KVBasicStore::setNilString("US_STAGING", kOverrideServerStoreKey);
  resources_->write("appium.json", kPreset);
  ASSERT_TRUE(KVAppium::forceOverrideServerFromFile());
  const auto state = storedState();
  EXPECT_EQ(state.at(kUserIdStoreKey), "7001");
  EXPECT_EQ(state.at(kUserNameStoreKey), "owner@bluedoor.example");
  EXPECT_EQ(state.at(kUserPasswordStoreKey), "bluedoor-demo");
  EXPECT_EQ(state.at(kUserTokenStoreKey), "preset-token-0123456789abcdef0123456789abcdef");
  EXPECT_EQ(state.at(kCountryStoreKey), "US");
  EXPECT_EQ(state.at(kOverrideServerStoreKey), "<absent>");  // no "server": the override goes
  EXPECT_EQ(state.at(kMerchantIdStoreKey), "10001");
  // The snapshot holds text, so the JSON true, false and 1 are compared as "true", "false" and
  // "1".
  EXPECT_EQ(state.at(kMerchantBookingsEnabled), "true");
  EXPECT_EQ(state.at(kMerchantByNameEnabled), "false");
  EXPECT_EQ(state.at(kUserAccessLevel), "1");
  EXPECT_TRUE(KVBasicStore::boolForKey(kInitialWelcomeDone));
  expectNoPlainSecrets();
  // The log names the keys and whether each has a value; no value appears.
  const auto log = joinedLog();
  EXPECT_NE(log.find("Appium trying to set:"), std::string::npos);
  EXPECT_NE(log.find("Appium set"), std::string::npos);
  EXPECT_NE(log.find("Autologin info:"), std::string::npos);
  // "preset-token" is only the start of the token, so a shortened token in the log is caught too.
  for (const char* value : {"bluedoor-demo", "preset-token", "owner@bluedoor.example", "7001", "Blue Door Bakery"}) {
    EXPECT_EQ(log.find(value), std::string::npos) << value;
  }
  // The automatic login restores what the preset stored.
  EXPECT_TRUE(KVConfigurationManager::sharedMananger().autologin());
  EXPECT_EQ(configuration()->appUser()->merchantLogin()->identifier(), std::optional<std::string>("10001"));
#endif
}

TEST_F(AppiumTest, MalformedOrMissingResourceChangesNothing) {
  // A stored login gives a failed load something to damage.
  storeLogin({});
  const auto before = storedState();
  // Nothing has been written yet, so this is the missing resource; the next write is JSON cut off
  // after "user".
  EXPECT_FALSE(KVAppium::forceOverrideServerFromFile());
  resources_->write("appium.json", "{\"user\": ");
  EXPECT_FALSE(KVAppium::isAppium());
  EXPECT_FALSE(KVAppium::forceOverrideServerFromFile());
  EXPECT_EQ(storedState(), before);
}

TEST_F(AppiumTest, AutologinInfoIsPresenceOnly) {
  storeLogin({});
  const auto info = KVAppium::autologinInfoPresence();
  // Pins the member count: adding or dropping one means changing this number.
  EXPECT_EQ(info.size(), 13u);
  for (const auto& [member, present] : info.items()) EXPECT_TRUE(present.is_boolean()) << member;
  EXPECT_TRUE(info["token"].get<bool>());
  EXPECT_TRUE(info["password"].get<bool>());
  EXPECT_FALSE(info["server"].get<bool>());
}

}  // namespace
}  // namespace account_test
