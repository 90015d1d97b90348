// A login the country block holds wants nothing of the marketplace for its business: no push
// registration is asked for it, and the block's button, which ends the session, has nothing of it
// to withdraw.
#include <gtest/gtest.h>

#include "Source/backend/KVRequestDoor.h"
#include "Source/notifications/KVPushRegistrationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/ui/Interaction.h"
#include "tests/Source/notifications/WithdrawalFixture.h"

namespace notifications_test {
namespace {

class CountryBlockRegistrationTest : public WithdrawalFixture {};

TEST_F(CountryBlockRegistrationTest, ABlockedBusinessIsNeitherRegisteredNorWithdrawn) {
  auto manager = loggedInWithRegistration(Idiom::Phone);
  ASSERT_TRUE(currentMerchant()) << "not logged in";
  const std::string business = currentMerchant()->uuid().value_or("");
  ASSERT_NO_FATAL_FAILURE(raiseCountryBlock());
  sandbox().clearRequests();

  // The device's token comes, and the merchant's features are read again: each asks for the
  // registration of the login of now.
  manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
  manager->registerForNotificationChannels();
  ASSERT_NO_FATAL_FAILURE(passTime(10));
  EXPECT_EQ(KVRequestDoor::heldCount(), 0u) << "a registration waits for a lift";
  EXPECT_TRUE(entryFor(business).is_null()) << "the record wants something for the business: " << entryFor(business);

  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_block_il_action")));
  ASSERT_NO_FATAL_FAILURE(passTime(KVPushRegistrationManager::kMayLandSeconds + 10));
  EXPECT_TRUE(registrationPosts().empty()) << registrationPosts().size() << " registrations or withdrawals";
  EXPECT_FALSE(deviceRegistered());
  EXPECT_TRUE(entryFor(business).is_null());
  EXPECT_FALSE(KVRequestDoor::isClosed()) << "the block's button ended it";
}

}  // namespace
}  // namespace notifications_test
