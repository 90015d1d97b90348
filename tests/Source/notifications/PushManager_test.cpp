/*
 * Drives the push managers through foreground pushes, background pushes and taps, and checks what
 * the user would see and what gets recorded. The first tests use a small subclass whose text can
 * be set, so only the handling shared by the managers is exercised; the later ones go through
 * NotivoManager, UgcPushManager and PaymentPushManager. Results are read from the fixture's
 * banners(), center() and router_, and from calls_, a log that the test manager shares with the
 * fixture. Banners need time to slide in, stay and leave, so the order of pushes, settle() and
 * checks matters.
 */
#include "Source/notifications/PushManager.h"

#include <gtest/gtest.h>

#include "Source/notifications/NotivoManager.h"
#include "Source/notifications/PaymentPushManager.h"
#include "Source/notifications/UgcPushManager.h"
#include "Source/uikit/Alert.h"
#include "platform/ui/NavigationItem.h"
#include "tests/Source/notifications/NotificationsFixture.h"

namespace notifications_test {
namespace {

// A manager on the defaults, with a text that may be missing.
class DefaultsManager : public PushManager {
 public:
  // The handle is shared: what this manager appends is read back through the fixture's own calls_.
  explicit DefaultsManager(router_test::Calls calls) : calls_(std::move(calls)) {}
  std::string sxPushName() const override { return "test_push"; }
  bool handleNotificationTap(const std::string& channel) override {
    calls_->push_back("tap:" + channel);
    return true;
  }
  // Ignores the channel and gives whatever the test last put in text; until then there is none.
  std::optional<std::string> notificationText(const std::string&) override { return text; }
  std::string notificationImageName(const std::string&) override { return "ic_payment"; }
  std::optional<std::string> text;

 private:
  router_test::Calls calls_;
};

class PushManagerTest : public NotificationsFixture {
 protected:
  void SetUp() override {
    NotificationsFixture::SetUp();
    loggedInWithDashboard(Idiom::Phone);
    // The login may leave entries of its own; emptied here so that tests can compare the whole
    // list.
    calls_->clear();
  }
};

TEST_F(PushManagerTest, WithoutATextThereIsNoBannerButTheLocalNotificationIsStillPresented) {
  auto manager = std::make_shared<DefaultsManager>(calls_);
  manager->handleNotificationInForeground(foundation::Json{{"g", 1}}, "PAYMENT");
  EXPECT_TRUE(banners().empty());
  EXPECT_EQ(center().vibrationCount(), 0);
  EXPECT_TRUE(calls_->empty());

  // The same missing text in the background still presents a notification, with an empty
  // alertBody, and records it as shown.
  manager->handleNotificationInBackground(foundation::Json{{"g", 1}, {"other", "x"}}, "PAYMENT");
  ASSERT_EQ(center().presented().size(), 1u);
  const auto& shown = center().presented()[0];
  EXPECT_FALSE(shown.alertBody);
  EXPECT_EQ(shown.soundName, services::LocalNotificationCenter::kDefaultSoundName);
  EXPECT_EQ(shown.userInfo, (foundation::Json{{"channel", "PAYMENT"}})) << "only the channel, no payload keys";
  EXPECT_EQ(*calls_, std::vector<std::string>{"SX:pushShown:test_push"});
}

// A second notice of one kind (a second payment) while the first one's banner is on screen, 0.6 s
// or 3.1 s after it, or both while an alert is up: each is seen, one after the other, each for its
// whole 3 s, and each vibrates and is recorded once. Both idioms.
TEST_F(PushManagerTest, ASecondPushOfOneKindFollowsTheFirstEachForItsWholeTime) {
  struct Case {
    const char* name;
    double apart;
    bool underAlert;
  };
  // The first banner stays 3 s: 0.6 falls well inside that, 3.1 just after it as the banner
  // leaves. Under the alert, apart is simply the wait between the two pushes.
  const std::vector<Case> cases{{"0.6 s apart", 0.6, false}, {"3.1 s apart", 3.1, false}, {"under an alert", 1, true}};
  for (Idiom idiom : {Idiom::Phone, Idiom::Pad}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(idiom == Idiom::Phone ? "phone, " : "tablet, ") + c.name);
      loggedInWithDashboard(idiom);
      calls_->clear();
      // All six rounds (two idioms, three cases) run in one test body, so vibrations are compared
      // with the count at the start of the round.
      const int vibrations = center().vibrationCount();
      auto manager = std::make_shared<DefaultsManager>(calls_);
      auto push = [&manager](const std::string& text) {
        manager->text = text;
        manager->handleNotificationInForeground(std::nullopt, "PAYMENT");
      };
      if (c.underAlert) {
        Alert::showAlertWithTitle(std::string("Update"), std::string("A new version"), std::string("Dismiss"));
        settle(0.5);
        ASSERT_TRUE(ui::Interaction::visibleAlert());
      }
      push("First payment");
      std::vector<std::pair<std::string, double>> seen;
      if (c.underAlert) {
        settle(c.apart);
        push("Second payment");
        // Together with the wait before it this is 6 s since the first push, longer than a
        // banner's whole time, so one whose time ran behind the alert would be missed below.
        settle(5);
        EXPECT_TRUE(banners().empty()) << "both wait for the alert";
        ASSERT_TRUE(ui::Interaction::chooseAlertAction(0));
        seen = watchBanners(12);
      } else {
        seen = watchBanners(12, [&](double t) {
          // Has to match exactly one tick: a second match would push a third banner, and no match
          // would leave only one, and either fails the size check below.
          if (std::abs(t - c.apart) < 0.01) push("Second payment");
        });
      }
      ASSERT_EQ(seen.size(), 2u);
      EXPECT_EQ(seen[0].first, "First payment");
      EXPECT_EQ(seen[1].first, "Second payment");
      for (const auto& [title, seconds] : seen) {
        SCOPED_TRACE(title);
        // A first banner replaced by the second push would fall far short here, at about 0.6 s in
        // the first case.
        EXPECT_NEAR(seconds, InAppNotification::kAutohideDelay + InAppNotification::kSlideDuration, 0.11);
      }
      EXPECT_EQ(center().vibrationCount(), vibrations + 2);
      EXPECT_EQ(callsStartingWith("SX:pushShown:"), std::vector<std::string>(2, "SX:pushShown:test_push"));
    }
  }
}

TEST_F(PushManagerTest, TheBannersTapGoesToItsManagerWhileItIsThere) {
  auto manager = std::make_shared<DefaultsManager>(calls_);
  manager->text = "First payment";
  manager->handleNotificationInForeground(std::nullopt, "PAYMENT");
  ASSERT_EQ(banners().size(), 1u);
  // The banner's tap goes to the manager's tap with the channel...
  settle(InAppNotification::kSlideDuration);
  ASSERT_TRUE(ui::Interaction::tap(banners()[0]->actionButton()));
  EXPECT_EQ(callsStartingWith("tap:"), std::vector<std::string>{"tap:PAYMENT"});
  // ...and does nothing once the manager is gone.
  settle(1);
  // Taken while the manager can still be asked; this reference keeps the banner alive past the
  // reset.
  auto banner = manager->notificationBanner();
  manager->text = "Third";
  manager->handleNotificationInForeground(std::nullopt, "PAYMENT");
  manager.reset();
  settle(InAppNotification::kSlideDuration);
  // Called directly on the banner; the count stays at the one tap made earlier.
  banner->didTapActionButton();
  EXPECT_EQ(callsStartingWith("tap:").size(), 1u);
}

TEST_F(PushManagerTest, TheReviewChannelsHaveTheirOwnBannersTextsAndIcon) {
  NotivoManager notivo;
  // PAYMENT is written last but its banner is expected first, so the order shown is not the order
  // written here.
  foundation::Json push = {{"g", {{"channels", {{"REVIEW_HAPPY", 10}, {"REVIEW_NEUTRAL", 10}, {"PAYMENT", 10}}}}}};
  notivo.didReceiveRemoteNotification(push, ui::ApplicationState::Active, [](int) {});
  // One at a time, in the order they came: payment, happy, neutral, each for its whole time.
  std::vector<std::shared_ptr<NotificationView>> shown;
  for (int step = 0; step < 3; ++step) {
    const auto onScreen = banners();
    ASSERT_EQ(onScreen.size(), 1u) << "one banner at a time";
    shown.push_back(onScreen.front());
    // The first step splits the same total wait in two, to render the banner once it has slid in;
    // the next banner is still due at the next step.
    if (step == 0) {
      settle(InAppNotification::kSlideDuration);
      render("banner-phone-payment");
      settle(InAppNotification::kAutohideDelay);
    } else {
      settle(InAppNotification::kAutohideDelay + InAppNotification::kSlideDuration);
    }
  }
  EXPECT_EQ(shown[0]->title(), PushManager::localized("payments_summary_generic_push"));
  EXPECT_EQ(shown[0]->imageName(), "ic_payment");
  EXPECT_EQ(shown[1]->title(), PushManager::localized("feedback_notification_happy"));
  EXPECT_EQ(shown[2]->title(), PushManager::localized("feedback_notification_neutral"));
  EXPECT_EQ(shown[2]->imageName(), "ic_comments");
  EXPECT_EQ(center().vibrationCount(), 3);

  struct Case {
    const char* channel;
    int segment;
  };
  // An unknown channel falls back to segment 0, the same as REVIEW_NEUTRAL.
  for (const auto& c : std::vector<Case>{{"REVIEW_HAPPY", 1}, {"REVIEW_NEUTRAL", 0}, {"REVIEW_SAD", 2}, {"OTHER", 0}}) {
    EXPECT_EQ(UgcPushManager::initialSegmentForChannel(c.channel), c.segment) << c.channel;
  }
  EXPECT_FALSE(UgcPushManager().notificationText("OTHER"));
}

TEST_F(PushManagerTest, ATapOpensTheReviewsOrPaymentsOverTheTopScreenOnlyForAMerchantWithItsDashboard) {
  auto review = std::make_shared<UgcPushManager>();
  ASSERT_TRUE(review->handleNotificationTap("REVIEW_SAD"));
  settle();
  EXPECT_EQ(count("segment:2"), 1u);
  auto top = router_->activeModalViewController();
  EXPECT_EQ(nameOf(top), "FeedbackListViewController");
  ASSERT_TRUE(top->navigationItem()->leftBarButtonItem());
  EXPECT_EQ(callsStartingWith("SX:pushOpened:"), std::vector<std::string>{"SX:pushOpened:ugc_push"});
  // The cancel button takes it away again.
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(top->navigationItem()->leftBarButtonItem()));
  settle();
  EXPECT_NE(nameOf(router_->activeModalViewController()), "FeedbackListViewController");

  // Before the dashboard information is loaded nothing opens and nothing is recorded.
  currentMerchant()->setDashboardInfo(nullptr);
  calls_->clear();
  EXPECT_FALSE(std::make_shared<PaymentPushManager>()->handleNotificationTap("PAYMENT"));
  EXPECT_TRUE(calls_->empty());
}

TEST_F(PushManagerTest, OnThePadATapAsksTheRouterForTheReviewsOnTheChannelsSegment) {
  // SetUp has logged in as a phone, so the login is repeated for the tablet and its entries
  // dropped.
  loggedInWithDashboard(Idiom::Pad);
  calls_->clear();
  ASSERT_TRUE(std::make_shared<UgcPushManager>()->handleNotificationTap("REVIEW_HAPPY"));
  settle();
  EXPECT_EQ(count("segment:1"), 1u);
  EXPECT_EQ(nameOf(router_->activeModalViewController()), "FeedbackListViewController");
  // The reviews are still up when this tap comes; the payment history must become the active modal
  // without them being closed first.
  ASSERT_TRUE(std::make_shared<PaymentPushManager>()->handleNotificationTap("PAYMENT"));
  settle();
  EXPECT_EQ(nameOf(router_->activeModalViewController()), "MTPaymentHistoryViewController");
}

}  // namespace
}  // namespace notifications_test
