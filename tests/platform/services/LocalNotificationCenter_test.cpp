/*
 * Tests the shared notification center: notifications presented at once or scheduled on the main
 * loop end up in one recorded list, and a tap picks from that list by index. The loop runs on a
 * manual clock, and both it and the center are reset around each test because they are shared by
 * the process.
 */
#include "platform/services/LocalNotificationCenter.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/RunLoop.h"

namespace {

using services::LocalNotificationCenter;

// The channel goes into the user info, where the tap test's handler reads it to tell the
// notifications apart.
ui::LocalNotification notification(const std::string& body, const std::string& channel) {
  ui::LocalNotification n;
  n.alertBody = body;
  n.soundName = LocalNotificationCenter::kDefaultSoundName;
  n.userInfo = {{"channel", channel}};
  return n;
}

class LocalNotificationCenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::RunLoop::main().reset();
    foundation::RunLoop::main().useManualClock();
    LocalNotificationCenter::shared().reset();
  }
  void TearDown() override {
    LocalNotificationCenter::shared().reset();
    foundation::RunLoop::main().reset();
  }
};

TEST_F(LocalNotificationCenterTest, PresentedNotificationsAreRecordedAndATapHandsTheNotificationBack) {
  auto& center = LocalNotificationCenter::shared();
  std::vector<std::string> tapped;
  center.setTapHandler([&](const ui::LocalNotification& n) { tapped.push_back(n.userInfo["channel"]); });
  center.presentNow(notification("one", "BOOKING"));
  center.presentNow(notification("two", "PAYMENT"));
  ASSERT_EQ(center.presented().size(), 2u);
  EXPECT_EQ(center.presented()[1].alertBody, "two");
  // Indexes count from zero: 1 is the PAYMENT notification, while 2 is past the end, so that tap
  // returns false and the handler is not called.
  EXPECT_TRUE(center.tap(1));
  EXPECT_FALSE(center.tap(2));
  EXPECT_EQ(tapped, std::vector<std::string>{"PAYMENT"});
  EXPECT_FALSE(center.showsOnDesktop());
}

TEST_F(LocalNotificationCenterTest, ScheduledNotificationsShowOnTheLoopsClockUnlessCancelled) {
  auto& center = LocalNotificationCenter::shared();
  auto& loop = foundation::RunLoop::main();
  center.schedule(notification("soon", "X"), 1.0);
  center.schedule(notification("later", "X"), 5.0);
  EXPECT_EQ(center.scheduledCount(), 2u);
  // 0.9 s is just short of the first delay; the next 0.1 s reaches it.
  loop.advance(0.9);
  EXPECT_TRUE(center.presented().empty());
  loop.advance(0.1);
  ASSERT_EQ(center.presented().size(), 1u);
  EXPECT_EQ(center.scheduledCount(), 1u);
  center.cancelAll();
  EXPECT_EQ(center.cancelAllCount(), 1u);
  // Runs well past the 5 s delay, when the cancelled notification would have shown. The one
  // already presented stays recorded.
  loop.advance(10);
  EXPECT_EQ(center.presented().size(), 1u);
  EXPECT_EQ(center.scheduledCount(), 0u);
}

TEST_F(LocalNotificationCenterTest, OnlyTheVibrationSoundIsCounted) {
  auto& center = LocalNotificationCenter::shared();
  center.playSystemSound(LocalNotificationCenter::kVibrateSystemSound);
  // A different sound between two vibrations, which must leave the count at two.
  center.playSystemSound(1007);
  center.playSystemSound(LocalNotificationCenter::kVibrateSystemSound);
  EXPECT_EQ(center.vibrationCount(), 2);
}

}  // namespace

namespace {

TEST_F(LocalNotificationCenterTest, WithoutASessionBusNotificationsAreOnlyRecorded) {
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied before the variable is unset, since the pointer from getenv need not stay valid after
  // that.
  const std::string previous = saved ? saved : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  auto& center = LocalNotificationCenter::shared();
  EXPECT_FALSE(center.enableDesktopNotifications("Merchant"));
  EXPECT_FALSE(center.showsOnDesktop());
  center.presentNow(notification("recorded", "BOOKING"));
  EXPECT_EQ(center.presented().size(), 1u);
  // Restored only if it was set before, so that an absent variable does not come back as an empty
  // one.
  if (saved) ::setenv("DBUS_SESSION_BUS_ADDRESS", previous.c_str(), 1);
}

}  // namespace
