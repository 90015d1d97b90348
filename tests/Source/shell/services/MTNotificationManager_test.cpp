/*
 * Checks that the posting helpers reach the default notification center under the expected name
 * and with the expected object. A table pairs each name with one closure that posts and one that
 * inspects the result. The loop registers an observer, posts, unregisters and then examines the
 * captured copy. This works only because delivery finishes before the post returns, which the
 * second test pins down together with the order of observers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Source/shell/MTNotificationManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

struct Case {
  const char* name;
  std::function<void()> post;
  // Checks the notification's object.
  std::function<void(const foundation::Notification&)> check;
};

// For notifications that are a bare signal: neither an object nor user info may come along.
void noObject(const foundation::Notification& n) {
  EXPECT_FALSE(n.object.has_value()) << n.name;
  EXPECT_TRUE(n.userInfo.empty()) << n.name;
}

TEST(MTNotificationManager, PostsEveryNameWithItsObject) {
  // Names are written out as text where a constant would follow any change. Observers match on the
  // exact string, so an altered one has to fail here.
  const std::vector<Case> cases = {
      {"com.redemption.dashboardFeatureDidChangeNotification",
       [] { MTNotificationManager::postDashboardFeatureDidChangeNotificationAtIndex(0); },
       [](const foundation::Notification& n) {
         // Index 0 travels as a number like any other.
         ASSERT_NE(n.objectAs<std::size_t>(), nullptr);
         EXPECT_EQ(*n.objectAs<std::size_t>(), 0u);
       }},
      {"com.redemption.dashboardFeatureDidChangeNotification",
       [] { MTNotificationManager::postDashboardFeatureDidChangeNotificationAtIndex(4); },
       [](const foundation::Notification& n) {
         ASSERT_NE(n.objectAs<std::size_t>(), nullptr);
         EXPECT_EQ(*n.objectAs<std::size_t>(), 4u);
       }},
      {"com.redemption.userModeDidChangeNotification",
       [] { MTNotificationManager::postUserModeDidChangeNotification(true); },
       [](const foundation::Notification& n) {
         // The mode travels as a dictionary in the object, not in the user info. Switching it off
         // posts an explicit false, so a listener can tell it from a missing value.
         const auto* mode = n.objectAs<foundation::Json>();
         ASSERT_NE(mode, nullptr);
         EXPECT_EQ(*mode, (foundation::Json{{"com.redemption.userModeKey", true}}));
         EXPECT_TRUE(n.userInfo.empty());
       }},
      {"com.redemption.userModeDidChangeNotification",
       [] { MTNotificationManager::postUserModeDidChangeNotification(false); },
       [](const foundation::Notification& n) {
         const auto* mode = n.objectAs<foundation::Json>();
         ASSERT_NE(mode, nullptr);
         EXPECT_EQ(*mode, (foundation::Json{{"com.redemption.userModeKey", false}}));
       }},
      {"com.redemption.userDidSignOutNotification", [] { MTNotificationManager::postUserDidSignOutNotification(); }, noObject},
      {"com.redemption.merchantDidChangeNotification", [] { MTNotificationManager::postMerchantDidChangeNotification(); },
       noObject},
      {"com.redemption.redemptionFlowStrated", [] { MTNotificationManager::postRedemptionFlowStrated(); }, noObject},
      {"com.redemption.redemptionFlowExited", [] { MTNotificationManager::postRedemptionFlowExited(); }, noObject},
      {"com.redemption.appDidReceiveNotification", [] { MTNotificationManager::postAppDidReceiveNotification(); }, noObject},
      {"com.redemption.dashboardReadyNotification", [] { MTNotificationManager::postDashboardReadyNotification(); },
       noObject},
      {"com.redemption.cleanupDeeplinkDataNotification",
       [] { MTNotificationManager::postCleanupDeeplinkDataNotification(); }, noObject},
  };

  auto& center = foundation::NotificationCenter::defaultCenter();
  for (const auto& c : cases) {
    std::vector<foundation::Notification> received;
    auto token = center.addObserver(c.name, [&](const foundation::Notification& n) { received.push_back(n); });
    c.post();
    // The observer holds a reference to the local vector, so it is removed before the assertion
    // below, which leaves the test on failure and would otherwise keep the observer registered
    // with a dead reference.
    center.removeObserver(token);
    ASSERT_EQ(received.size(), 1u) << c.name;
    EXPECT_EQ(received[0].name, c.name);
    c.check(received[0]);
  }
}

TEST(MTNotificationManager, DeliversSynchronouslyInRegistrationOrder) {
  auto& center = foundation::NotificationCenter::defaultCenter();
  std::vector<int> order;
  auto first = center.addObserver(MTMerchantDidChangeNotification, [&](const auto&) { order.push_back(1); });
  auto second = center.addObserver(MTMerchantDidChangeNotification, [&](const auto&) { order.push_back(2); });
  MTNotificationManager::postMerchantDidChangeNotification();
  center.removeObserver(first);
  center.removeObserver(second);
  // The list is read right after the post with no run loop turn between, so a deferred delivery
  // would show up as an empty list.
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
