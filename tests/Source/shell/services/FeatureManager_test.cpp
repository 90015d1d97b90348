/*
 * Checks the two questions FeatureManager answers about a feature: whether the country and
 * merchant support it, and whether the user's mode, access level and device idiom give access to
 * it. Fixture tests run on an in-memory store with one configuration entity, onto which helpers
 * hang a country or a user. The manager under test reads that data through the shared
 * configuration manager, so the data is put in place before the question is asked. The larger
 * tests walk a table and replace the user, and where needed the country, for each row.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/backend/model/generated/KVModel.h"
#include "Source/shell/Feature.h"
#include "Source/shell/FeatureManager.h"
#include "Source/shell/KVConfigurationManager.h"

namespace {

using ui::UserInterfaceIdiom;

class FeatureManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here leaves SetUp and makes the framework skip the test body, so no test
    // runs without a store.
    ASSERT_TRUE(KVModel::setUpInMemoryStore());
    // The shared manager outlives each test, so a configuration from an earlier store must not
    // stay in it. The entity made next is not handed over; the manager has to find it in the
    // store.
    KVConfigurationManager::sharedMananger().setConfiguration(nullptr);
    configuration_ = KVConfiguration::createEntity();
  }
  void TearDown() override { KVModel::cleanUp(); }

  // A country with the given disabled-features value (nothing: no value at all).
  void useCountry(std::optional<store::Value> disabled) {
    // Each call links a new country in place of the former one; the old entity remains in the
    // store until cleanUp().
    auto country = KVCountry::createEntity();
    country->setIdentifier(std::string("XX"));
    country->setDisabledFeatures(std::move(disabled));
    configuration_->setAppCountry(country);
  }
  // An empty list gives a value holding an array of no items, which is not the same as no value:
  // the two lead to different answers for booking.
  static store::Value names(std::vector<std::string> list) {
    store::Array values;
    for (auto& name : list) values.emplace_back(std::move(name));
    return store::Value(std::move(values));
  }
  // A user with a merchant login.
  void useUser(std::optional<std::int64_t> accessLevel, bool staffMode, bool bookingsEnabled) {
    // Builds a new user and merchant on each call, so nothing carries over from an earlier one. An
    // access level of nullopt is passed on as no level at all.
    auto user = KVUser::createEntity();
    user->setStaffModeValue(staffMode);
    auto merchant = KVMerchant::createEntity();
    merchant->setAccessLevel(accessLevel);
    merchant->setBookingsEnabledValue(bookingsEnabled);
    user->setMerchantLogin(merchant);
    configuration_->setAppUser(user);
  }
  // Passes the idiom in explicitly, so the answers do not depend on what the application is set
  // to.
  static FeatureManager manager(UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone) {
    return FeatureManager(KVConfigurationManager::sharedMananger(), idiom);
  }

  std::shared_ptr<KVConfiguration> configuration_;
};

// Pins the numbers as well as the names: a name's place in the list is its raw value, so booking
// is 10 and dashboard 16. Adding or reordering a feature means changing the list, the bound 17 and
// the out-of-range values below.
TEST(Feature, ValuesNamesAndRawValues) {
  const std::vector<std::string> expected = {"impactReport", "dealCap",       "unpause",     "dealList",
                                             "dealDetail",   "voucherList",   "voucherDetail", "UGC",
                                             "paymentList",  "paymentDetail", "booking",     "redeemByName",
                                             "quickRedeem",  "staffMode",     "unityRedemption", "deeplinking",
                                             "dashboard"};
  for (long value = 0; value < 17; ++value) {
    const auto feature = featureFromRawValue(value);
    // Must be an ASSERT, since the next lines dereference the optional.
    ASSERT_TRUE(feature) << value;
    EXPECT_EQ(static_cast<long>(*feature), value);
    EXPECT_EQ(featureName(*feature), expected[static_cast<std::size_t>(value)]);
  }
  // -1 and 17 lie just outside the range. The conversion gives nothing for them, while featureName
  // falls back to the first name, so getting "impactReport" does not prove that a number was
  // valid.
  for (long value : {-1L, 17L, 100L}) {
    EXPECT_FALSE(featureFromRawValue(value)) << value;
    EXPECT_EQ(featureName(value), "impactReport") << value;
  }
}

TEST_F(FeatureManagerTest, SupportAndEnablementByCountryAndMerchant) {
  struct Case {
    const char* what;
    bool hasCountry;
    std::optional<store::Value> disabled;
    bool merchantBookings;
    Feature feature;
    bool supported;
  };
  // Booking is the special case: with a valid list that does not name it, the merchant's setting
  // decides, but with no list it is supported even when that setting is off. A value that is no
  // array, or an array with one non-text item, counts as no list, so UGC stays supported although
  // the mixed array names it.
  const std::vector<Case> cases = {
      {"no country: everything", false, std::nullopt, false, Feature::booking, true},
      {"no country: everything", false, std::nullopt, false, Feature::UGC, true},
      {"no list: everything, bookings too", true, std::nullopt, false, Feature::booking, true},
      {"not a list", true, store::Value("booking"), false, Feature::booking, true},
      {"a list with a non-text", true, store::Value(store::Array{store::Value("UGC"), store::Value(3)}), false, Feature::UGC, true},
      {"booking and UGC disabled", true, names({"booking", "UGC"}), true, Feature::UGC, false},
      {"booking and UGC disabled", true, names({"booking", "UGC"}), true, Feature::booking, false},
      {"booking and UGC disabled", true, names({"booking", "UGC"}), true, Feature::dealList, true},
      {"empty list, merchant with bookings", true, names({}), true, Feature::booking, true},
      {"empty list, merchant without bookings", true, names({}), false, Feature::booking, false},
      {"case counts", true, names({"ugc", "Booking"}), true, Feature::UGC, true},
      {"case counts", true, names({"ugc", "Booking"}), true, Feature::booking, true},
      {"deal cap disabled", true, names({"dealCap"}), false, Feature::dealCap, false},
      {"impact report disabled", true, names({"impactReport"}), false, Feature::impactReport, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " / " + featureName(c.feature));
    // The configuration is shared by all rows, so a row without a country would otherwise keep the
    // one from the row before.
    configuration_->setAppCountry(nullptr);
    if (c.hasCountry) useCountry(c.disabled);
    useUser(1, false, c.merchantBookings);
    const auto features = manager();
    EXPECT_EQ(features.hasSupportForFeature(c.feature), c.supported);
    // The tweaks answer no: enabled exactly when supported.
    EXPECT_EQ(features.isFeatureEnabled(c.feature), c.supported);
    EXPECT_FALSE(features.isExperimentEnabledForFeature(c.feature));
    EXPECT_FALSE(features.isTweakEnabledForFeature(c.feature));
  }
}

TEST_F(FeatureManagerTest, BookingsWithoutUserOrMerchantAreNotSupported) {
  // The empty list matters: with no list, booking would be supported whatever the user, and the
  // merchant would not come into it.
  useCountry(names({}));
  EXPECT_FALSE(manager().hasSupportForFeature(Feature::booking));
  configuration_->setAppUser(KVUser::createEntity());  // a user without merchant login
  EXPECT_FALSE(manager().hasSupportForFeature(Feature::booking));
}

TEST_F(FeatureManagerTest, AccessByModeAccessLevelAndIdiom) {
  struct Case {
    const char* what;
    std::optional<std::int64_t> accessLevel;
    bool staffMode;
    UserInterfaceIdiom idiom;
    Feature feature;
    bool access;
  };
  using enum Feature;
  const auto pad = UserInterfaceIdiom::Pad;
  const auto phone = UserInterfaceIdiom::Phone;
  // Rows differ in as little as possible. An administrator on a phone may open booking, and the
  // same level and phone with staff mode on may not; staff mode on a pad may again. Level 2 gets
  // booking on a pad without staff mode.
  const std::vector<Case> cases = {
      {"administrator", 1, false, phone, dealList, true},
      {"administrator", 1, false, phone, dealDetail, true},
      {"administrator", 1, false, phone, UGC, true},
      {"administrator", 1, false, phone, paymentList, true},
      {"administrator", 1, false, phone, dashboard, true},
      {"administrator", 1, false, phone, booking, true},
      {"administrator", 1, false, phone, voucherList, false},
      {"administrator", 1, false, phone, impactReport, false},
      {"administrator", 1, false, phone, paymentDetail, false},
      {"staff mode on a pad", 1, true, pad, booking, true},
      {"staff mode on a pad", 1, true, pad, dashboard, false},
      {"staff mode on a phone", 1, true, phone, booking, false},
      {"redemption only, not staff", 2, false, phone, dashboard, false},
      {"redemption only on a pad", 2, false, pad, booking, true},
      {"no access level", std::nullopt, false, phone, dealList, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " / " + featureName(c.feature));
    // Bookings are enabled for every row and no country is set, so only mode, level and idiom can
    // change the answer.
    useUser(c.accessLevel, c.staffMode, true);
    EXPECT_EQ(manager(c.idiom).isUserWithAccessForFeature(c.feature), c.access);
  }
  // An administrator, so that the refusals below come from the number and not from the user. 16 is
  // dashboard, which this user may open, and shows that a raw number in range is accepted.
  useUser(1, false, true);
  EXPECT_FALSE(manager().isUserWithAccessForFeature(17L));
  EXPECT_FALSE(manager().isUserWithAccessForFeature(-1L));
  EXPECT_TRUE(manager().isUserWithAccessForFeature(16L));
}

// The manager made without arguments takes the application's idiom once. Staff mode opens booking
// on a pad but not on a phone, so access after the switch to Phone shows that the stored idiom is
// used.
TEST_F(FeatureManagerTest, TakesTheIdiomWhenMade) {
  ui::Application::shared().setIdiom(UserInterfaceIdiom::Pad);
  FeatureManager madeOnPad;
  ui::Application::shared().setIdiom(UserInterfaceIdiom::Phone);
  EXPECT_EQ(madeOnPad.interfaceIdiom(), UserInterfaceIdiom::Pad);
  useUser(1, true, true);
  EXPECT_TRUE(madeOnPad.isUserWithAccessForFeature(Feature::booking));
  // The application object is shared with other tests. The checks above are EXPECTs, which do not
  // leave the test on failure, so this line is still reached.
  ui::Application::shared().reset();
}

}  // namespace
