#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Source/shell/KVBasicStore.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"

namespace {

class KVBasicStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::Locale::setCurrent("en_US");
    ASSERT_TRUE(defaults().removeAll());
    ASSERT_TRUE(foundation::Keychain::standard().removeAll());
  }
  void TearDown() override {
    foundation::Keychain::standard().setFailWrites(false);
    defaults().setFailWritesForTesting(false);
    foundation::Locale::setCurrent(std::nullopt);
  }
  static foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

  static std::string defaultsFile() {
    EXPECT_TRUE(defaults().synchronize());
    std::ifstream in(defaults().filePath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(KVBasicStoreTest, KeysAreTheirOwnNames) {
  EXPECT_STREQ(kUserTokenStoreKey, "kUserTokenStoreKey");
  EXPECT_STREQ(kLastMerchantInfoCheckTimeInterval, "kLastMerchantInfoCheckTimeInterval");
  EXPECT_STREQ(kUserAccessLevel, "kUserAccessLevel");
  EXPECT_STREQ(kTokenStoreKey, "kTokenStoreKey");
}

TEST_F(KVBasicStoreTest, PlainKeysRoundTrip) {
  const char* textKeys[] = {kUserIdStoreKey, kMerchantIdStoreKey, kMerchantUUIDStoreKey, kMerchantNameStoreKey,
                            kMerchantPermalinkStoreKey, kCountryStoreKey, kOverrideServerStoreKey,
                            kPlaceIdStoreKey, kPlaceNameStoreKey, kRedemptionLocation, kTokenStoreKey};
  for (const char* key : textKeys) {
    const std::string value = std::string("value of ") + key + " \u00e9";
    ASSERT_TRUE(KVBasicStore::setNilString(value, key)) << key;
    EXPECT_EQ(KVBasicStore::stringForKey(key), value) << key;
  }
  const struct {
    const char* key;
    double value;
  } numberKeys[] = {
      {kUserAccessLevel, 2}, {kLastAppStatusTimeInterval, 788918400.25}, {kLastRedemptionMode, 3},
      {kLastRedemptionKeyboard, 1}, {kLastRedemptionCamera, 2}, {kLastRedemptionScanMode, 1},
      {kLastMessagesTimeInterval, 1.5e8}, {kLastMerchantInfoCheckTimeInterval, 42.0}, {kPendingBookingsCount, 7},
  };
  for (const auto& c : numberKeys) {
    ASSERT_TRUE(KVBasicStore::setNilNumber(c.value, c.key)) << c.key;
    EXPECT_EQ(KVBasicStore::numberForKey(c.key), c.value) << c.key;
  }
  const char* flagKeys[] = {kUserStaffMode, kMerchantBookingsEnabled, kMerchantByNameEnabled, kInitialWelcomeDone,
                            kUseRemindMessagesTimeInterval, kAutoredeemWarning};
  for (const char* key : flagKeys) {
    EXPECT_FALSE(KVBasicStore::boolForKey(key)) << key;  // absent
    ASSERT_TRUE(KVBasicStore::setNilObject(foundation::Json(true), key));
    EXPECT_TRUE(KVBasicStore::boolForKey(key)) << key;
    ASSERT_TRUE(KVBasicStore::setNilNumber(0, key));
    EXPECT_FALSE(KVBasicStore::boolForKey(key)) << key;
  }
  // Values survive a fresh read of the file.
  foundation::UserDefaults reread(defaults().domain(), defaults().filePath());
  EXPECT_EQ(reread.string(kMerchantNameStoreKey), KVBasicStore::stringForKey(kMerchantNameStoreKey));
  EXPECT_EQ(reread.number(kLastAppStatusTimeInterval), 788918400.25);
}

TEST_F(KVBasicStoreTest, NumberReads) {
  EXPECT_EQ(KVBasicStore::numberForKey(kPendingBookingsCount), std::nullopt);
  EXPECT_EQ(KVBasicStore::numberForKey(kPendingBookingsCount).value_or(0), 0);

  ASSERT_TRUE(KVBasicStore::setNilString("12", kPendingBookingsCount));
  EXPECT_EQ(KVBasicStore::numberForKey(kPendingBookingsCount), 12);
  ASSERT_TRUE(KVBasicStore::setNilString("abc", kPendingBookingsCount));
  EXPECT_EQ(KVBasicStore::numberForKey(kPendingBookingsCount), std::nullopt);
  ASSERT_TRUE(defaults().setDate(kPendingBookingsCount, foundation::Date(1000)));
  EXPECT_EQ(KVBasicStore::numberForKey(kPendingBookingsCount), std::nullopt);
}

TEST_F(KVBasicStoreTest, WritesOfTheWrongKindAreRefused) {
  // A number given as the string value is stored as a number and reads back as its text.
  ASSERT_TRUE(KVBasicStore::setNilString(foundation::Json(5), kUserIdStoreKey));
  EXPECT_EQ(KVBasicStore::stringForKey(kUserIdStoreKey), "5");
  EXPECT_TRUE(defaults().object(kUserIdStoreKey)->is_number());

  EXPECT_FALSE(KVBasicStore::setNilString(foundation::Json::array({1, 2}), kUserIdStoreKey));
  EXPECT_FALSE(KVBasicStore::setNilString(foundation::Json::object(), kUserIdStoreKey));
  EXPECT_EQ(KVBasicStore::stringForKey(kUserIdStoreKey), "5");

  ASSERT_TRUE(KVBasicStore::setNilNumber(3, kLastRedemptionMode));
  EXPECT_FALSE(KVBasicStore::setNilNumber(foundation::Json("3"), kLastRedemptionMode));
  EXPECT_EQ(KVBasicStore::numberForKey(kLastRedemptionMode), 3);

  // Nothing removes, and answers yes.
  EXPECT_TRUE(KVBasicStore::setNilString(std::nullopt, kUserIdStoreKey));
  EXPECT_TRUE(KVBasicStore::setNilNumber(std::optional<double>(), kLastRedemptionMode));
  EXPECT_TRUE(KVBasicStore::setNilObject(std::nullopt, kMerchantBookingsEnabled));
  EXPECT_EQ(KVBasicStore::stringForKey(kUserIdStoreKey), std::nullopt);
  EXPECT_EQ(KVBasicStore::numberForKey(kLastRedemptionMode), std::nullopt);
}

TEST_F(KVBasicStoreTest, AWriteThatMissesTheDiskIsReported) {
  ASSERT_TRUE(KVBasicStore::setNilString("before", kPlaceNameStoreKey));
  defaults().setFailWritesForTesting(true);
  EXPECT_TRUE(KVBasicStore::setNilString("after", kPlaceNameStoreKey));  // taken; saved later
  EXPECT_FALSE(defaults().synchronize());
  // Until a save succeeds, every write says that the settings are not reaching the disk.
  EXPECT_FALSE(KVBasicStore::setNilNumber(1, kLastRedemptionMode));
  defaults().setFailWritesForTesting(false);
  ASSERT_TRUE(defaults().synchronize());
  foundation::UserDefaults reread(defaults().domain(), defaults().filePath());
  EXPECT_EQ(reread.string(kPlaceNameStoreKey), "after");
  EXPECT_EQ(reread.number(kLastRedemptionMode), 1);
}

TEST_F(KVBasicStoreTest, SecretsLiveOnlyInTheSecretStore) {
  const char* secretKeys[] = {kUserTokenStoreKey, kUserNameStoreKey, kUserPasswordStoreKey};
  for (const char* key : secretKeys) {
    SCOPED_TRACE(key);
    const std::string value = std::string("s3cret-") + key;
    ASSERT_TRUE(KVBasicStore::setInKeyChainNilString(foundation::Secret(value), key));
    ASSERT_TRUE(KVBasicStore::stringInKeyChainForKey(key).has_value());
    EXPECT_EQ(KVBasicStore::stringInKeyChainForKey(key)->reveal(), value);
    // The plain operations neither write nor read a secret key.
    EXPECT_FALSE(KVBasicStore::setNilString(value, key));
    EXPECT_FALSE(KVBasicStore::setNilObject(foundation::Json(value), key));
    EXPECT_FALSE(KVBasicStore::setNilNumber(1, key));
    EXPECT_EQ(KVBasicStore::stringForKey(key), std::nullopt);
  }
  ASSERT_TRUE(KVBasicStore::setNilString("u-1", kUserIdStoreKey));  // the file exists
  const std::string file = defaultsFile();
  ASSERT_FALSE(file.empty());
  for (const char* key : secretKeys) {
    EXPECT_EQ(file.find(key), std::string::npos) << key;
    EXPECT_EQ(file.find(std::string("s3cret-") + key), std::string::npos) << key;
  }

  ASSERT_TRUE(KVBasicStore::setInKeyChainNilString(std::nullopt, kUserTokenStoreKey));
  EXPECT_EQ(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey), std::nullopt);
  EXPECT_TRUE(KVBasicStore::setInKeyChainNilString(std::nullopt, kUserTokenStoreKey));  // already gone
}

TEST_F(KVBasicStoreTest, ARefusedSecretWriteFailsAndNothingFallsBack) {
  ASSERT_TRUE(KVBasicStore::setInKeyChainNilString(foundation::Secret("old-token"), kUserTokenStoreKey));
  ASSERT_TRUE(KVBasicStore::setNilString("u-1", kUserIdStoreKey));
  foundation::Keychain::standard().setFailWrites(true);

  EXPECT_FALSE(KVBasicStore::setInKeyChainNilString(foundation::Secret("new-token"), kUserTokenStoreKey));
  EXPECT_FALSE(KVBasicStore::setInKeyChainNilString(foundation::Secret("hunter2"), kUserPasswordStoreKey));
  EXPECT_FALSE(KVBasicStore::setInKeyChainNilString(std::nullopt, kUserTokenStoreKey));

  EXPECT_EQ(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey)->reveal(), "old-token");
  EXPECT_EQ(KVBasicStore::stringInKeyChainForKey(kUserPasswordStoreKey), std::nullopt);
  const std::string file = defaultsFile();
  for (const char* needle : {"kUserTokenStoreKey", "kUserPasswordStoreKey", "new-token", "hunter2", "old-token"})
    EXPECT_EQ(file.find(needle), std::string::npos) << needle;
}

TEST_F(KVBasicStoreTest, SecretReadsNeverConsultTheUserDefaults) {
  // Left there by something else: the basic store does not see it.
  ASSERT_TRUE(defaults().setString(kUserTokenStoreKey, "stale"));
  EXPECT_EQ(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey), std::nullopt);
  EXPECT_EQ(KVBasicStore::stringForKey(kUserTokenStoreKey), std::nullopt);
}

TEST_F(KVBasicStoreTest, ResetKeyChainRemovesEveryItem) {
  ASSERT_TRUE(KVBasicStore::setInKeyChainNilString(foundation::Secret("t"), kUserTokenStoreKey));
  ASSERT_TRUE(KVBasicStore::setInKeyChainNilString(foundation::Secret("n"), kUserNameStoreKey));
  KVBasicStore::resetKeyChain();
  EXPECT_EQ(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey), std::nullopt);
  EXPECT_EQ(KVBasicStore::stringInKeyChainForKey(kUserNameStoreKey), std::nullopt);
}

}  // namespace
