#include "Source/uikit/InAppNotification.h"

#include <gtest/gtest.h>

#include "Source/account/Help/MTConfigActionsViewController.h"
#include "Source/growth/Unpause/UnpauseNotificationBanner.h"
#include "Source/notifications/BookingPushManager.h"
#include "Source/notifications/NotivoManager.h"
#include "Source/shell/router/MTSplitViewController.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/MTBadgeView.h"
#include "Source/uikit/MTFloatingActionButton.h"
#include "Source/uikit/MTFloatingActionView.h"
#include "app/UISteps.h"
#include "tests/support/StepRunning.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/ViewController.h"
#include "tests/Source/notifications/NotificationsFixture.h"

namespace notifications_test {
namespace {

class InAppNotificationTest : public NotificationsFixture {
 protected:
  std::shared_ptr<InAppNotification> banner(Idiom idiom) {
    makeRouter(idiom);
    return std::make_shared<InAppNotification>();
  }
  static void advance(double seconds) {
    foundation::RunLoop::main().advance(seconds);
    foundation::RunLoop::main().drain();
  }
};

TEST_F(InAppNotificationTest, OnThePhoneTheBannerSpansTheWindowWithItsPartsWhereTheLayoutPutsThem) {
  auto notification = banner(Idiom::Phone);
  std::vector<std::string> heard;
  notification->setupNotificationWithTitle("New booking request", "ic_booking", [&] { heard.push_back("action"); },
                                           nullptr);
  auto view = notification->notificationView();
  ASSERT_TRUE(view);
  EXPECT_FALSE(notification->notificationVisible()) << "set-up shows nothing";
  EXPECT_EQ(view->frame(), ui::Rect(0, 0, 375, 75));
  EXPECT_EQ(view->imageView()->left(), 16);
  EXPECT_EQ(view->dismissButton()->frame(), ui::Rect((375 - 44) / 2.0, 51, 44, 24));
  EXPECT_EQ(view->actionButton()->frame(), ui::Rect(0, 0, 375, 75));
  const auto label = view->titleLabel()->frame();
  EXPECT_GT(label.origin.x, 54) << "a short title is centred";
  EXPECT_NEAR(label.origin.x + label.size.width / 2, 375 / 2.0, 0.5);
  EXPECT_EQ(label.origin.y, 20);
  EXPECT_EQ(label.size.height, 42);
  EXPECT_EQ(view->titleLabel()->numberOfLines(), 2);
  EXPECT_EQ(view->titleLabel()->minimumScaleFactor(), 0.8);
  // Subviews in order: icon, text, action button, handle on top.
  ASSERT_EQ(view->subviews().size(), 4u);
  EXPECT_EQ(view->subviews()[3], view->dismissButton());

  EXPECT_EQ(view->titleLabel()->font().pointSize(), 16);
  // A long title shrinks to 80 % before it wraps, starts at 54 and never further left.
  notification->setupNotificationWithTitle(std::string(200, 'x'), "ic_booking", [] {}, nullptr);
  EXPECT_NEAR(notification->notificationView()->titleLabel()->font().pointSize(), 16 * 0.8, 1e-9);
  EXPECT_EQ(notification->notificationView()->titleLabel()->frame().origin.x, 54);
  EXPECT_EQ(notification->notificationView()->titleLabel()->frame().size.width, 375 - 108);
}

TEST_F(InAppNotificationTest, ABannerMadeBeforeTheWindowShowsInTheWindowThatCameLater) {
  // The push managers make their banner at launch, before the window is on screen.
  auto notification = std::make_shared<InAppNotification>();
  makeRouter(Idiom::Phone);
  notification->presentNotificationWithTitle("New booking request", "ic_booking", [] {});
  EXPECT_TRUE(notification->notificationVisible());
  ASSERT_TRUE(notification->notificationView());
  EXPECT_EQ(notification->notificationView()->superview(), window_);
}

TEST_F(InAppNotificationTest, OnThePadTheBannerIs360WideAndCentredAndItsWidthIsFixedAtFirstUse) {
  auto notification = banner(Idiom::Pad);
  notification->setupNotificationWithTitle("A customer left you a review", "ic_comments", [] {}, nullptr);
  const double windowWidth = window_->frame().size.width;
  EXPECT_EQ(notification->notificationView()->frame(), ui::Rect((windowWidth - 360) / 2, 0, 360, 75));
  EXPECT_EQ(notification->notificationView()->autoresizingMask(),
            ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin);

  ui::Application::shared().setIdiom(Idiom::Phone);
  auto phone = std::make_shared<InAppNotification>();
  const double first = phone->width();
  auto frame = window_->frame();
  frame.size.width += 100;
  window_->setFrame(frame);
  EXPECT_EQ(phone->width(), first) << "later window changes do not change it";
}

TEST_F(InAppNotificationTest, ShowSlidesInRefusesASecondPresentAndHidesItselfAfterThreeSeconds) {
  auto notification = banner(Idiom::Phone);
  notification->hideNotification();  // before any set-up: nothing
  notification->presentNotificationWithTitle("First", "ic_payment", [] {});
  auto view = notification->notificationView();
  ASSERT_TRUE(notification->notificationVisible());
  EXPECT_EQ(view->superview(), window_);
  render("banner-phone-sliding");
  advance(InAppNotification::kSlideDuration);
  EXPECT_EQ(view->top(), 0);
  render("banner-phone-shown");

  notification->presentNotificationWithTitle("Second", "ic_booking", [] {});
  EXPECT_EQ(notification->notificationView(), view) << "a present while visible is dropped";
  EXPECT_EQ(view->title(), "First");

  advance(InAppNotification::kAutohideDelay - InAppNotification::kSlideDuration - 0.01);
  EXPECT_TRUE(notification->notificationVisible());
  EXPECT_EQ(view->top(), 0);
  advance(0.01 + InAppNotification::kSlideDuration);
  EXPECT_FALSE(notification->notificationVisible());
  EXPECT_FALSE(view->superview());
  EXPECT_EQ(notification->notificationView(), view) << "kept after hiding";

  // Shown again without a new set-up: the same view.
  notification->showNotificationWithAutohide(false);
  EXPECT_EQ(view->superview(), window_);
  advance(10);
  EXPECT_TRUE(notification->notificationVisible()) << "no autohide asked";
}

TEST_F(InAppNotificationTest, ATapRunsTheActionAtOnceWhileTheHandleAndAnUpwardSwipeDismiss) {
  auto notification = banner(Idiom::Phone);
  std::vector<std::string> heard;
  auto setUp = [&] {
    notification->setupNotificationWithTitle("Tap me", "ic_booking", [&] { heard.push_back("action"); },
                                             [&] { heard.push_back("dismiss"); });
    notification->showNotificationWithAutohide(false);
    advance(InAppNotification::kSlideDuration);
  };
  setUp();
  // A tap on the text lands on the action button above it.
  const auto view = notification->notificationView();
  const auto text = view->titleLabel()->frame();
  ASSERT_TRUE(ui::Interaction::tapAt({view->left() + text.origin.x + 5, view->top() + text.origin.y + 5}, window_));
  EXPECT_EQ(heard, std::vector<std::string>{"action"}) << "before the slide-out ends";
  EXPECT_TRUE(notification->notificationVisible());
  advance(InAppNotification::kSlideDuration);
  EXPECT_FALSE(notification->notificationVisible());

  setUp();
  ASSERT_TRUE(ui::Interaction::tap(notification->notificationView()->dismissButton()));
  advance(InAppNotification::kSlideDuration);
  setUp();
  ASSERT_TRUE(ui::Interaction::swipe(notification->notificationView(), ui::SwipeDirection::Up));
  advance(InAppNotification::kSlideDuration);
  EXPECT_EQ(heard, (std::vector<std::string>{"action", "dismiss", "dismiss"}));
  EXPECT_FALSE(notification->notificationVisible());
}


// The ways a person at the desktop gets rid of a banner that covers the bar: the mouse drags up
// from wherever it pressed (a drag ends at the window's edge, shorter than a flick), or Escape.
TEST_F(InAppNotificationTest, AnUpwardPointerDragOrEscapeDismissesTheBannerOnBothIdioms) {
  struct Way {
    const char* name;
    // What the person does with the shown banner; the point is its text's middle in the window.
    std::function<void(InAppNotificationTest&, ui::Point)> act;
    bool dismisses;
    bool acts;
  };
  // The mouse pressed at `from` and moved by `by` in steps (to the window's top edge with `toTop`).
  auto pointerDrag = [](ui::Point by, bool toTop = false) {
    return [by, toTop](InAppNotificationTest& test, ui::Point from) {
      const ui::Point to{from.x + by.x, toTop ? 0.0 : from.y + by.y};
      ui::TouchRouter router;
      router.began(test.window_, from);
      for (int i = 1; i <= 8; ++i) {
        advance(0.02);
        router.moved({from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8});
      }
      router.ended(to);
    };
  };
  const std::vector<Way> ways{
      {"mouse drag from the text to the top edge", pointerDrag({0, 0}, true), true, false},
      {"mouse drag from the handle upwards", [](InAppNotificationTest& test, ui::Point) {
         const auto handle = test.banners().back()->dismissButton();
         const auto centre = handle->convertPointTo(handle->bounds().center(), test.window_.get());
         ui::TouchRouter router;
         router.began(test.window_, centre);
         advance(0.05);
         router.moved({centre.x, centre.y - 15});
         advance(0.05);
         router.ended({centre.x + 3, centre.y - 30});
       }, true, false},
      {"finger drag up", [](InAppNotificationTest& test, ui::Point) {
         EXPECT_TRUE(ui::Interaction::pan(test.banners().back(), {4, -30}));
       }, true, false},
      {"Escape", [](InAppNotificationTest&, ui::Point) { EXPECT_TRUE(ui::Interaction::pressEscape()); }, true, false},
      {"mouse drag down", pointerDrag({0, 140}), false, false},
      {"mouse drag sideways and a little up", pointerDrag({120, -25}), false, false},
      {"mouse press that barely moves (a tap)", pointerDrag({2, -4}), false, true},
  };
  for (Idiom idiom : {Idiom::Phone, Idiom::Pad}) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(idiom == Idiom::Phone ? "phone: " : "tablet: ") + way.name);
      auto notification = banner(idiom);
      std::vector<std::string> heard;
      notification->setupNotificationWithTitle("Your deal is paused.\nTap to sell it again", "ic_booking",
                                               [&] { heard.push_back("action"); }, [&] { heard.push_back("dismiss"); });
      notification->showNotificationWithAutohide(false);
      advance(InAppNotification::kSlideDuration);
      ASSERT_EQ(banners().size(), 1u);
      const auto view = notification->notificationView();
      const auto label = view->titleLabel();
      const ui::Point from = label->convertPointTo(label->bounds().center(), window_.get());
      way.act(*this, from);
      advance(InAppNotification::kSlideDuration);
      std::vector<std::string> expected;
      if (way.dismisses) expected.push_back("dismiss");
      if (way.acts) expected.push_back("action");
      EXPECT_EQ(heard, expected);
      EXPECT_EQ(notification->notificationVisible(), !way.dismisses && !way.acts);
      if (way.dismisses) {
        // Gone for good: a second Escape no longer reaches it.
        ui::Interaction::pressEscape();
        advance(InAppNotification::kSlideDuration);
        EXPECT_EQ(heard, expected) << "dismissed once";
        EXPECT_TRUE(banners().empty());
      }
      notification->hideNotification();
      advance(InAppNotification::kSlideDuration);
    }
  }
}

// A banner that slides in over an open pop-up is on top: the first Escape sends the banner away,
// the next one closes the pop-up under it.
TEST_F(InAppNotificationTest, EscapeGoesToTheBannerOverAnOpenPopUpFirst) {
  for (Idiom idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Phone ? "phone" : "tablet");
    auto notification = banner(idiom);
    std::vector<std::string> heard;
    auto popUp = std::make_shared<ui::View>(window_->bounds());
    auto close = ui::Button::create(ui::ButtonType::System, {10, 200, 120, 44});
    close->setTitle(std::string("Close"));
    close->setKeyEquivalent(ui::Key::Escape);
    close->addTarget(nullptr, [&](ui::Control&) { heard.push_back("pop-up closed"); }, ui::ControlEvent::TouchUpInside);
    popUp->addSubview(close);
    window_->addSubview(popUp);
    notification->setupNotificationWithTitle("A booking was refused", "ic_booking", [&] { heard.push_back("action"); },
                                             [&] { heard.push_back("dismiss"); });
    notification->showNotificationWithAutohide(false);
    advance(InAppNotification::kSlideDuration);
    ASSERT_TRUE(ui::Interaction::pressEscape());
    advance(InAppNotification::kSlideDuration);
    EXPECT_EQ(heard, std::vector<std::string>{"dismiss"});
    ASSERT_TRUE(ui::Interaction::pressEscape());
    EXPECT_EQ(heard, (std::vector<std::string>{"dismiss", "pop-up closed"}));
    popUp->removeFromSuperview();
  }
}

// A banner is never lost behind an alert: asked for while one is up, it is held and slides in
// once the alert has gone, for its full 3 s (and says so when it is shown); one that an alert
// comes over is not left drawn beneath it: it goes back in line and comes again, for its whole
// 3 s, once that alert has gone; a held one that is hidden never shows.
TEST_F(InAppNotificationTest, ABannerBehindAnAlertIsHeldAndShownOnceTheAlertHasGone) {
  for (Idiom idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Phone ? "phone" : "tablet");
    auto notification = banner(idiom);
    int shown = 0;
    auto alertUp = [] {
      Alert::showAlertWithTitle(std::string("Update"), std::string("A new version"), std::string("Dismiss"));
      advance(0.5);
      return ui::Interaction::visibleAlert() != nullptr;
    };

    ASSERT_TRUE(alertUp());
    notification->setupNotificationWithTitle("New booking request", "ic_booking", [] {}, nullptr);
    notification->setShownBlock([&shown] { ++shown; });
    notification->showNotificationWithAutohide(true);
    advance(10);
    EXPECT_TRUE(banners().empty()) << "held behind the alert";
    EXPECT_TRUE(notification->notificationHeld());
    EXPECT_TRUE(notification->notificationVisible()) << "taken: a second one waits its turn";
    EXPECT_EQ(shown, 0);
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(0));
    // Its 3 s count from the moment it comes in, once the alert's dismissal has finished.
    for (int step = 0; step < 20 && banners().empty(); ++step) advance(0.05);
    advance(InAppNotification::kSlideDuration);
    ASSERT_EQ(banners().size(), 1u) << "shown once the alert has gone";
    EXPECT_EQ(shown, 1);
    advance(InAppNotification::kAutohideDelay - InAppNotification::kSlideDuration - 0.1);
    EXPECT_EQ(banners().size(), 1u) << "its 3 s count from when it came";

    // An alert over the shown banner: it leaves, held, and comes again once the alert has gone.
    ASSERT_TRUE(alertUp());
    EXPECT_TRUE(banners().empty()) << "not left beneath the alert";
    EXPECT_TRUE(notification->notificationHeld());
    advance(10);
    EXPECT_TRUE(banners().empty());
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(0));
    for (int step = 0; step < 20 && banners().empty(); ++step) advance(0.05);
    ASSERT_EQ(banners().size(), 1u) << "back once the alert has gone";
    EXPECT_EQ(shown, 2);
    advance(InAppNotification::kAutohideDelay - 0.1);
    EXPECT_EQ(banners().size(), 1u) << "for its whole 3 s again";
    advance(InAppNotification::kSlideDuration + 0.5);
    EXPECT_TRUE(banners().empty());
    EXPECT_FALSE(notification->notificationVisible());

    // Held, then hidden: it never comes.
    ASSERT_TRUE(alertUp());
    notification->showNotificationWithAutohide(true);
    notification->hideNotification();
    EXPECT_FALSE(notification->notificationVisible());
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(0));
    advance(5);
    EXPECT_TRUE(banners().empty());
    EXPECT_EQ(shown, 2);
  }
}

// What the window draws of a banner is what the application's own steps find: one that slid in
// after an alert went is seen and tapped; one that a pop-up or alert comes over is not left
// drawn beneath it (nothing to see there that a tap could reach) and is found again once the
// pop-up has been answered. A screen that is no cover (a sheet) leaves it on top.
TEST_F(InAppNotificationTest, WhatIsDrawnOfABannerIsWhatTheStepsFind) {
  for (Idiom idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Phone ? "phone" : "tablet");
    auto notification = banner(idiom);
    int actions = 0;
    const std::string text = "2 booking replies were refused. Check your bookings.";
    auto run = [](UIStepRunner& runner) { return runSteps(runner, 60, [] { advance(0.1); }).value_or("still running"); };

    Alert::showAlertWithTitle(std::string("Update"), std::string("A new version"), std::string("Dismiss"));
    advance(0.5);
    ASSERT_TRUE(ui::Interaction::visibleAlert());
    notification->setupNotificationWithTitle(text, "ic_booking", [&actions] { ++actions; }, nullptr);
    notification->showNotificationWithAutohide(true);
    {
      UIStepRunner runner(parsedSteps({"alert:Dismiss", "see:" + text, "tap:" + text}), 0.3, 5);
      EXPECT_EQ(run(runner), "ok");
    }
    EXPECT_EQ(actions, 1) << "the tap reached the banner";
    advance(1);
    ASSERT_TRUE(banners().empty());

    // On screen, then a pop-up over it: the banner leaves; the steps answer the pop-up and
    // find the banner back.
    notification->showNotificationWithAutohide(true);
    advance(0.5);
    ASSERT_EQ(banners().size(), 1u);
    std::shared_ptr<ui::View> popUp;
    Alert::showPopup([&]() -> std::shared_ptr<ui::View> {
      popUp = std::make_shared<ui::View>(window_->bounds());
      popUp->setBackgroundColor(ui::Color::white(0, 0.4));
      auto notNow = ui::Button::create(ui::ButtonType::System, {100, 300, 120, 44});
      notNow->setTitle("Not now");
      notNow->addTarget(nullptr, [&popUp](ui::Control&) {
        popUp->removeFromSuperview();
        Alert::popupDidLeave();
      }, ui::ControlEvent::TouchUpInside);
      popUp->addSubview(notNow);
      window_->addSubview(popUp);
      return popUp;
    });
    advance(InAppNotification::kSlideDuration + 0.1);
    EXPECT_TRUE(banners().empty()) << "not drawn beneath the pop-up";
    {
      UIStepRunner runner(parsedSteps({"see:" + text}), 0.3, 2);
      EXPECT_NE(run(runner).find("nothing on screen shows"), std::string::npos) << "nor found there";
    }
    {
      UIStepRunner runner(parsedSteps({"tap:Not now", "see:" + text}), 0.3, 5);
      EXPECT_EQ(run(runner), "ok");
    }
    ASSERT_EQ(banners().size(), 1u);

    // A sheet presented while it shows is no cover: the banner stays, drawn and reachable on top.
    auto sheet = std::make_shared<ui::ViewController>();
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    window_->rootViewController()->present(sheet, false);
    advance(0.1);
    ASSERT_EQ(banners().size(), 1u);
    EXPECT_EQ(window_->subviews().back().get(), banners().front().get()) << "on top of the sheet";
    {
      UIStepRunner runner(parsedSteps({"tap:" + text}), 0.3, 2);
      EXPECT_EQ(run(runner), "ok");
    }
    EXPECT_EQ(actions, 2);
    sheet->dismiss(false);
    advance(5);
  }
}

// Banners asked for behind one alert (a booking request, then half a minute later a payment)
// take turns once it has gone: never two on screen at once, each for its whole 3 s, in the
// order they came; a third asked for while one shows waits its turn too.
TEST_F(InAppNotificationTest, BannersHeldBehindOneAlertComeOneAfterTheOtherEachForItsWholeTime) {
  for (Idiom idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Phone ? "phone" : "tablet");
    makeRouter(idiom);
    std::vector<std::string> shown;
    auto make = [&shown](const std::string& title) {
      auto banner = std::make_shared<InAppNotification>();
      banner->setupNotificationWithTitle(title, "ic_booking", [] {}, nullptr);
      banner->setShownBlock([&shown, title] { shown.push_back(title); });
      return banner;
    };
    auto booking = make("New booking request");
    auto payment = make("You received a payment");
    auto review = make("A customer left you a review");

    Alert::showAlertWithTitle(std::string("Update"), std::string("A new version"), std::string("Dismiss"));
    advance(0.5);
    ASSERT_TRUE(ui::Interaction::visibleAlert());
    booking->showNotificationWithAutohide(true);
    advance(30);
    payment->showNotificationWithAutohide(true);
    advance(10);
    EXPECT_TRUE(banners().empty()) << "both held behind the alert";
    EXPECT_TRUE(booking->notificationHeld());
    EXPECT_TRUE(payment->notificationHeld());
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(0));

    // Steps of 0.05 s: which banner is on screen, and for how long each one was.
    std::vector<std::pair<std::string, double>> seen;
    for (int step = 0; step < 400; ++step) {
      advance(0.05);
      const auto onScreen = banners();
      ASSERT_LE(onScreen.size(), 1u) << "one at a time, at " << step * 0.05 << " s";
      if (onScreen.empty()) continue;
      const std::string title = onScreen.front()->title();
      if (seen.empty() || seen.back().first != title) seen.push_back({title, 0});
      seen.back().second += 0.05;
      // Asked for while the first one shows: it waits for its turn as well.
      if (title == "New booking request" && !review->notificationVisible()) review->showNotificationWithAutohide(true);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, "New booking request");
    EXPECT_EQ(seen[1].first, "You received a payment");
    EXPECT_EQ(seen[2].first, "A customer left you a review");
    for (const auto& [title, seconds] : seen) {
      SCOPED_TRACE(title);
      // On screen from its slide in to the end of its slide out.
      EXPECT_NEAR(seconds, InAppNotification::kAutohideDelay + InAppNotification::kSlideDuration, 0.11);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"New booking request", "You received a payment",
                                               "A customer left you a review"}))
        << "each said it was shown when it came in";
    EXPECT_FALSE(booking->notificationVisible());
    EXPECT_FALSE(payment->notificationVisible());
    EXPECT_FALSE(review->notificationVisible());
  }
}

// A banner behind an alert arms no timer while it waits: the alert's going wakes it. The same
// for a banner that an alert came over.
TEST_F(InAppNotificationTest, AHeldBannerArmsNoTimerWhileItWaits) {
  for (Idiom idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Phone ? "phone" : "tablet");
    auto notification = banner(idiom);
    auto& loop = foundation::RunLoop::main();
    auto alertUp = [] {
      Alert::showAlertWithTitle(std::string("Update"), std::string("A new version"), std::string("Dismiss"));
      advance(0.5);
      return ui::Interaction::visibleAlert() != nullptr;
    };
    ASSERT_TRUE(alertUp());
    // What the launch armed of its own (a one-off timer of the screens) has run by then.
    advance(60);
    const std::size_t idle = loop.pendingDelayedCount();
    notification->setupNotificationWithTitle("New booking request", "ic_booking", [] {}, nullptr);
    notification->showNotificationWithAutohide(true);
    ASSERT_TRUE(notification->notificationHeld());
    EXPECT_EQ(loop.pendingDelayedCount(), idle) << "nothing armed for the held banner";
    advance(60);
    EXPECT_EQ(loop.pendingDelayedCount(), idle) << "nor after a minute";
    EXPECT_TRUE(banners().empty());
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(0));
    advance(0.5);
    ASSERT_EQ(banners().size(), 1u) << "woken by the alert's going";

    // An alert over the shown banner: nothing armed until that alert goes (its autohide,
    // due meanwhile, finds it held and does nothing).
    ASSERT_TRUE(alertUp());
    advance(InAppNotification::kAutohideDelay);
    EXPECT_TRUE(banners().empty());
    EXPECT_EQ(loop.pendingDelayedCount(), idle) << "the banner waits for the alert without a timer";
    advance(60);
    EXPECT_EQ(loop.pendingDelayedCount(), idle);
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(0));
    advance(0.5);
    ASSERT_EQ(banners().size(), 1u) << "woken by the alert's going";
    advance(InAppNotification::kAutohideDelay - 1);
    EXPECT_EQ(banners().size(), 1u) << "its whole 3 s after the alert";
    advance(1 + InAppNotification::kSlideDuration);
    EXPECT_TRUE(banners().empty());
  }
}

// The paused-deal offer stays until it is answered; it does not hold the line: banners asked for
// while it is up (a booking request, a payment a second later) have their turns, each for its
// whole 3 s, and the offer comes back after them and stays. Never two on screen at once.
TEST_F(InAppNotificationTest, ABannerThatStaysGivesTheOthersTheirTurnAndComesBackAfterThem) {
  for (Idiom idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Phone ? "phone" : "tablet");
    makeRouter(idiom);
    auto offer = std::make_shared<UnpauseNotificationBanner>();
    offer->setSafetyCheck([] { return true; });
    offer->setupNotificationWithTitle("Your deal is paused.\nTap to sell it again", "ic_redemptions_tile_icon", [] {},
                                      [] {});
    offer->showNotificationWithAutohide(false);
    advance(InAppNotification::kSlideDuration);
    ASSERT_EQ(banners().size(), 1u);
    auto booking = std::make_shared<InAppNotification>();
    booking->setupNotificationWithTitle("New booking request", "ic_booking", [] {}, nullptr);
    auto payment = std::make_shared<InAppNotification>();
    payment->setupNotificationWithTitle("You received a payment", "ic_payment", [] {}, nullptr);

    booking->showNotificationWithAutohide(true);
    const auto seen = watchBanners(20, [&payment](double t) {
      if (std::abs(t - 1.0) < 0.01) payment->showNotificationWithAutohide(true);
    });
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].first, "Your deal is paused.\nTap to sell it again");
    EXPECT_NEAR(seen[0].second, InAppNotification::kSlideDuration, 0.11) << "it leaves at once";
    EXPECT_EQ(seen[1].first, "New booking request");
    EXPECT_EQ(seen[2].first, "You received a payment");
    for (const auto& [title, seconds] : {seen[1], seen[2]}) {
      SCOPED_TRACE(title);
      EXPECT_NEAR(seconds, InAppNotification::kAutohideDelay + InAppNotification::kSlideDuration, 0.11);
    }
    EXPECT_EQ(seen[3].first, "Your deal is paused.\nTap to sell it again") << "back after the others";
    advance(60);
    ASSERT_EQ(banners().size(), 1u) << "and it stays until it is answered";
    EXPECT_TRUE(offer->notificationVisible());
    EXPECT_FALSE(offer->notificationHeld());

    // One asked for while it is held behind an alert waits for its turn too; the offer follows.
    Alert::showAlertWithTitle(std::string("Update"), std::string("A new version"), std::string("Dismiss"));
    advance(0.5);
    ASSERT_TRUE(ui::Interaction::visibleAlert());
    EXPECT_TRUE(offer->notificationHeld());
    booking->showNotificationWithAutohide(true);
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(0));
    const auto after = watchBanners(10);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].first, "New booking request");
    EXPECT_EQ(after[1].first, "Your deal is paused.\nTap to sell it again");
    offer->hideNotification();
    advance(InAppNotification::kSlideDuration);
    EXPECT_TRUE(banners().empty());
  }
}

// A press that began on a banner which then goes back in line (an alert came over it, or the
// offer gave another banner its turn) ends on its way out: it is not on screen for the merchant,
// so neither its action nor its dismissal runs. Back on screen, it takes a tap again.
TEST_F(InAppNotificationTest, ABannerSentBackInLineTakesNoTapOnItsWayOut) {
  struct Case {
    const char* name;
    bool offer;      // the paused-deal offer (stays), else a banner that goes by itself
    bool alert;      // an alert comes over it, else another banner is asked for
    bool dragsUp;    // the press drags up (a dismissal), else it is a tap on the text
  };
  const std::vector<Case> cases{
      {"a tap, an alert over it", false, true, false},
      {"a drag up, an alert over it", false, true, true},
      {"a tap on the offer, an alert over it", true, true, false},
      {"a tap on the offer, another banner's turn", true, false, false},
      {"a drag up on the offer, another banner's turn", true, false, true},
  };
  for (Idiom idiom : {Idiom::Phone, Idiom::Pad}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(idiom == Idiom::Phone ? "phone: " : "tablet: ") + c.name);
      makeRouter(idiom);
      std::vector<std::string> heard;
      std::shared_ptr<InAppNotification> notification;
      if (c.offer) {
        auto offer = std::make_shared<UnpauseNotificationBanner>();
        offer->setSafetyCheck([] { return true; });
        notification = offer;
      } else {
        notification = std::make_shared<InAppNotification>();
      }
      notification->setupNotificationWithTitle("Your deal is paused.\nTap to sell it again", "ic_booking",
                                               [&heard] { heard.push_back("action"); },
                                               [&heard] { heard.push_back("dismiss"); });
      notification->showNotificationWithAutohide(!c.offer);
      advance(InAppNotification::kSlideDuration);
      ASSERT_EQ(banners().size(), 1u);
      auto other = std::make_shared<InAppNotification>();
      other->setupNotificationWithTitle("New booking request", "ic_booking", [] {}, nullptr);

      const auto label = notification->notificationView()->titleLabel();
      const ui::Point from = label->convertPointTo(label->bounds().center(), window_.get());
      ui::TouchRouter finger;
      finger.began(window_, from);
      if (c.alert) {
        Alert::showAlertWithTitle(std::string("Update"), std::string("A new version"), std::string("Dismiss"));
      } else {
        other->showNotificationWithAutohide(true);
      }
      advance(0.05);
      EXPECT_TRUE(notification->notificationHeld()) << "sent back in line";
      if (c.dragsUp) {
        for (int i = 1; i <= 4; ++i) finger.moved({from.x, from.y - 10.0 * i});
        finger.ended({from.x, from.y - 40});
      } else {
        finger.ended(from);
      }
      EXPECT_TRUE(heard.empty()) << "a banner in line takes no press";
      advance(InAppNotification::kSlideDuration);
      EXPECT_TRUE(notification->notificationHeld()) << "still in line";

      // Its turn again: on screen, it takes a tap.
      if (c.alert) {
        ASSERT_TRUE(ui::Interaction::chooseAlertAction(0));
      } else {
        advance(InAppNotification::kAutohideDelay);
      }
      for (int step = 0; step < 40 && !notification->notificationView()->superview(); ++step) advance(0.05);
      advance(InAppNotification::kSlideDuration);
      ASSERT_FALSE(notification->notificationHeld());
      ASSERT_EQ(banners().size(), 1u);
      ASSERT_TRUE(ui::Interaction::tap(notification->notificationView()->actionButton()));
      EXPECT_EQ(heard, std::vector<std::string>{"action"});
      advance(5);
      EXPECT_TRUE(banners().empty());
    }
  }
}

// On the tablet the floating button's menu, the side menu (☰) and the help pop-over are pop-ups
// over the screens: a banner they come over leaves (it is not drawn over the dimmed screen), waits
// without a timer, and comes back once the pop-up has been closed (Escape, or the button's ✕),
// for its whole 3 s.
TEST_F(InAppNotificationTest, OnTheTabletABannerAMenuOrPopOverComesOverComesBackOnceItIsClosed) {
  struct PopUp {
    const char* name;
    std::function<bool()> open;
    std::function<bool()> isOpen;
    std::function<bool()> close;
  };
  auto floating = [] { return std::dynamic_pointer_cast<MTFloatingActionView>(MTFloatingActionViewProtocol::sharedView()); };
  const std::vector<PopUp> popUps{
      {"the floating button's menu, closed with Escape",
       [&floating] { return floating() && ui::Interaction::tap(floating()->actionButton()); },
       [&floating] { return floating()->actionButton()->isMenuOpen(); }, [] { return ui::Interaction::pressEscape(); }},
      {"the floating button's menu, closed with its ✕",
       [&floating] { return floating() && ui::Interaction::tap(floating()->actionButton()); },
       [&floating] { return floating()->actionButton()->isMenuOpen(); },
       [&floating] { return ui::Interaction::tap(floating()->actionButton()); }},
      {"the side menu, closed with Escape", [] { return ui::Interaction::tap(ui::Interaction::find("ic_gburger")); },
       [this] { return split()->isMenuOpen(); }, [] { return ui::Interaction::pressEscape(); }},
      {"the help pop-over, closed with Escape", [] { return ui::Interaction::tap(ui::Interaction::find("ic_help_image")); },
       [this] { return router_->popoverPresentationController() != nullptr; },
       [] { return ui::Interaction::pressEscape(); }},
  };
  MTConfigActionsViewController::registerStoryboard();
  loggedInWithDashboard(Idiom::Pad);
  // The floating button with its two rows, as over the tablet's dashboard.
  auto button = floating();
  ASSERT_TRUE(button);
  button->setMenuOptionTitles({"Redeem", "Bookings"});
  button->setMenuOptionImageNames({"but_redeem", "but_booking"});
  button->setMenuOptionBadgeNumbers({0, 2});
  button->resetActionButton();
  button->show({});
  advance(1);
  ASSERT_TRUE(button->isVisible());
  auto& loop = foundation::RunLoop::main();
  for (const auto& popUp : popUps) {
    SCOPED_TRACE(popUp.name);
    auto notification = std::make_shared<InAppNotification>();
    int shown = 0;
    notification->setupNotificationWithTitle("New booking request", "ic_booking", [] {}, nullptr);
    notification->setShownBlock([&shown] { ++shown; });
    notification->showNotificationWithAutohide(true);
    advance(1.2);
    ASSERT_EQ(banners().size(), 1u);
    ASSERT_TRUE(popUp.open());
    advance(InAppNotification::kSlideDuration + 0.1);
    ASSERT_TRUE(popUp.isOpen());
    EXPECT_TRUE(banners().empty()) << "not left drawn over the pop-up";
    EXPECT_TRUE(notification->notificationHeld());
    // Its autohide, due meanwhile, finds it held; then nothing is armed for it.
    advance(InAppNotification::kAutohideDelay);
    const std::size_t idle = loop.pendingDelayedCount();
    advance(10);
    EXPECT_TRUE(banners().empty());
    EXPECT_EQ(loop.pendingDelayedCount(), idle) << "it waits without a timer";
    ASSERT_TRUE(popUp.close());
    for (int step = 0; step < 40 && banners().empty(); ++step) advance(0.05);
    EXPECT_FALSE(popUp.isOpen());
    ASSERT_EQ(banners().size(), 1u) << "back once the pop-up has gone";
    EXPECT_EQ(shown, 2);
    advance(InAppNotification::kAutohideDelay - 0.1);
    EXPECT_EQ(banners().size(), 1u) << "for its whole 3 s";
    advance(InAppNotification::kSlideDuration + 0.2);
    EXPECT_TRUE(banners().empty());
    EXPECT_FALSE(notification->notificationVisible());
  }
}

// On the tablet the merchant has the floating button's menu open when a booking request comes:
// the push's new count changes the badges in place, the menu stays open (the same rows, now with
// the new count), and the banner waits under it; it comes for its whole 3 s once the menu closes.
TEST_F(InAppNotificationTest, OnTheTabletABookingPushLeavesTheFloatingMenuOpenAndItsBannerWaitsUnderIt) {
  KVBasicStore::setNilObject(foundation::Json(true), kMerchantBookingsEnabled);
  loggedInWithDashboard(Idiom::Pad);
  if (auto merchant = currentMerchant()) merchant->setBookingsEnabledValue(true);
  KVBasicStore::setNilNumber(2, kPendingBookingsCount);
  auto floating = std::dynamic_pointer_cast<MTFloatingActionView>(MTFloatingActionViewProtocol::sharedView());
  ASSERT_TRUE(floating);
  // Its options as the dashboard asks for them.
  foundation::NotificationCenter::defaultCenter().post(BookingPushManager::kFloatingButtonOptionsDidChangeNotification);
  floating->show({});
  advance(1);
  ASSERT_TRUE(floating->isVisible());
  ASSERT_EQ(floating->visibleOptions().size(), 2u) << "Redeem and Bookings";
  const auto button = floating->actionButton();
  ASSERT_TRUE(button && ui::Interaction::tap(button));
  advance(0.5);
  ASSERT_TRUE(button->isMenuOpen());
  ASSERT_EQ(button->rowBadges().size(), 2u);
  const auto row = button->rowViews()[1];
  EXPECT_EQ(button->rowBadges()[1]->badgeValue(), 2u);

  NotivoManager notivo;
  const int vibrations = center().vibrationCount();
  notivo.didReceiveRemoteNotification({{"g", {{"channels", {{"BOOKING", 100}}}}}}, ui::ApplicationState::Active,
                                      [](int) {});
  ASSERT_TRUE(waitFor([&] { return center().vibrationCount() == vibrations + 1; }));
  advance(InAppNotification::kSlideDuration + 0.1);
  EXPECT_EQ(floating->actionButton(), button) << "the same button";
  EXPECT_TRUE(button->isMenuOpen()) << "the merchant's menu stays open";
  ASSERT_EQ(button->rowViews().size(), 2u);
  EXPECT_EQ(button->rowViews()[1], row) << "the same rows";
  EXPECT_TRUE(row->superview()) << "still on screen";
  // The demo merchant's requests waiting for an answer.
  EXPECT_EQ(button->rowBadges()[1]->badgeValue(), 7u) << "the count changed in place";
  EXPECT_TRUE(banners().empty()) << "the banner waits under the menu";
  advance(5);
  EXPECT_TRUE(banners().empty());

  ASSERT_TRUE(ui::Interaction::pressEscape());
  for (int step = 0; step < 40 && banners().empty(); ++step) advance(0.05);
  EXPECT_FALSE(button->isMenuOpen());
  ASSERT_EQ(banners().size(), 1u) << "it follows the menu's closing";
  EXPECT_EQ(banners()[0]->title(), PushManager::localized("bookings_message_title_new"));
  advance(InAppNotification::kAutohideDelay - 0.1);
  EXPECT_EQ(banners().size(), 1u) << "for its whole 3 s";
  advance(InAppNotification::kSlideDuration + 0.2);
  EXPECT_TRUE(banners().empty());
}

}  // namespace
}  // namespace notifications_test
