/*
 * Drives the shared progress overlay through its static calls and checks its views, its activity
 * count and the notifications it posts. Showing puts an overlay into the window, and dismissing
 * makes it invisible to callers at once but removes the views only when the fade ends. The tests
 * therefore move the fixture's clock by 0.15 seconds wherever they need a fade to be over. The
 * overlay is one shared object, so its count and views carry over from call to call within a test.
 */
#include <gmock/gmock.h>

#include "Source/uikit/KXIndefiniteAnimatedView.h"
#include "Source/uikit/KXProgressHUD.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "UIKitTestSupport.h"

namespace uikit_testing {
namespace {

class ProgressHUDTest : public UIKitTest {
 protected:
  void SetUp() override {
    UIKitTest::SetUp();
    auto& center = foundation::NotificationCenter::defaultCenter();
    for (const char* name : {KXProgressHUDWillAppearNotification, KXProgressHUDDidAppearNotification,
                             KXProgressHUDWillDisappearNotification, KXProgressHUDDidDisappearNotification,
                             KXProgressHUDDidReceiveTouchEventNotification}) {
      center.addObserver(name, [this](const foundation::Notification& n) {
        // The common prefix is cut off and the status, if there is one, is added after a colon:
        // showing "Loading" logs "WillAppearNotification:Loading", while a plain show logs the
        // bare name.
        std::string entry = n.name.substr(std::string("KXProgressHUD").size());
        if (auto s = n.userInfoValue<std::string>(KXProgressHUDStatusUserInfoKey)) entry += ":" + *s;
        posted.push_back(entry);
      });
    }
  }
  std::vector<std::string> posted;
};

TEST_P(ProgressHUDTest, ShowCoversTheWindowAndDismissTakesItDown) {
  KXProgressHUD::showWithStatus("Loading");
  auto hud = KXProgressHUD::sharedView();
  EXPECT_TRUE(KXProgressHUD::isVisible());
  ASSERT_TRUE(hud->overlayView());
  // The overlay is a child of the window and not of the root view, which puts it above whatever
  // the screen contains.
  EXPECT_EQ(hud->overlayView()->superview(), window);
  EXPECT_EQ(hud->maskType(), KXProgressHUDMaskTypeDimmed);
  EXPECT_TRUE(hud->indefiniteAnimatedView()->isAnimating());
  EXPECT_EQ(hud->stringLabel()->text(), "Loading");
  // Placed a bit above the middle of the window.
  EXPECT_EQ(hud->hudView()->center().y, std::floor(window->bounds().height() * 0.45));
  // The first notification is posted when showing starts and the second when the fade-in ends, so
  // both are present only after this step.
  advance(0.15);
  EXPECT_THAT(posted, ::testing::ElementsAre("WillAppearNotification:Loading", "DidAppearNotification:Loading"));

  // Touches on the screen below are caught and reported, not passed on.
  int taps = 0;
  auto button = ui::Button::create(ui::ButtonType::System, {10, 10, 100, 44});
  root->view()->addSubview(button);
  button->addTarget(nullptr, [&](ui::Control&) { ++taps; }, ui::ControlEvent::TouchUpInside);
  // The tap helper reports false because the overlay takes the touch before the button can.
  EXPECT_FALSE(ui::Interaction::tap(button));
  EXPECT_EQ(taps, 0);
  // This entry has no status, although one is on display.
  EXPECT_EQ(posted.back(), "DidReceiveTouchEventNotification");

  KXProgressHUD::dismiss();
  // Visibility follows the request and not the animation, so it is already false while the views
  // are still fading.
  EXPECT_FALSE(KXProgressHUD::isVisible());
  EXPECT_TRUE(hud->overlayView());  // until the fade ends
  advance(0.15);
  EXPECT_FALSE(hud->overlayView());
  EXPECT_FALSE(hud->hudView());
  EXPECT_EQ(posted.back(), "DidDisappearNotification:Loading");
  // The same tap now arrives, which proves that nothing invisible was left over the screen.
  EXPECT_TRUE(ui::Interaction::tap(button));
  EXPECT_EQ(taps, 1);
}

TEST_P(ProgressHUDTest, NestedShowsCountActivities) {
  KXProgressHUD::show();
  KXProgressHUD::show();
  auto hud = KXProgressHUD::sharedView();
  EXPECT_EQ(hud->activityCount(), 2u);
  // The second show only raises the count. The exact match works because a plain show has no
  // status to append.
  EXPECT_EQ(std::count(posted.begin(), posted.end(), "WillAppearNotification"), 1);
  KXProgressHUD::popActivity();
  // The wait is much longer than a fade, so a dismissal wrongly started at a count of 1 would have
  // finished by the next check.
  advance(1);
  EXPECT_TRUE(KXProgressHUD::isVisible());
  EXPECT_EQ(hud->activityCount(), 1u);
  KXProgressHUD::popActivity();
  EXPECT_FALSE(KXProgressHUD::isVisible());
  advance(0.15);
  EXPECT_FALSE(hud->overlayView());

  KXProgressHUD::show();
  KXProgressHUD::show();
  KXProgressHUD::show();
  KXProgressHUD::dismiss();  // all at once, whatever the count
  EXPECT_EQ(hud->activityCount(), 0u);
  advance(0.15);
  EXPECT_FALSE(KXProgressHUD::isVisible());
  KXProgressHUD::popActivity();  // nothing counted: dismisses and stays at 0
  advance(0.15);
  EXPECT_EQ(hud->activityCount(), 0u);
}

TEST_P(ProgressHUDTest, ShowDuringTheFadeKeepsADimmedOverlay) {
  KXProgressHUD::show();
  advance(0.15);
  KXProgressHUD::dismiss();
  // No time passes between dismiss and show, so the old fade is still pending. Its completion must
  // not take down an overlay that is in use again.
  KXProgressHUD::show();
  advance(0.15);
  EXPECT_TRUE(KXProgressHUD::isVisible());
  EXPECT_TRUE(KXProgressHUD::sharedView()->overlayView());

  // A clear overlay keeps its own alpha during the fade, so the end of the fade takes it down.
  KXProgressHUD::dismiss();
  // Lets the dimmed overlay go away completely, so the clear one below starts from nothing.
  advance(0.15);
  KXProgressHUD::showWithMaskType(KXProgressHUDMaskTypeClear);
  advance(0.15);
  KXProgressHUD::dismiss();
  KXProgressHUD::showWithMaskType(KXProgressHUDMaskTypeClear);
  advance(0.15);
  EXPECT_FALSE(KXProgressHUD::sharedView()->overlayView());
}

TEST_P(ProgressHUDTest, SuccessShowsTheOverlayAndDismissesAfterItsDuration) {
  // The values fit 0.06 seconds per character plus 0.3, capped at 5. Ten characters give 0.9, and
  // 79 would give 5.04 and are cut to 5.
  EXPECT_DOUBLE_EQ(KXProgressHUD::displayDurationForString(""), 0.3);
  EXPECT_DOUBLE_EQ(KXProgressHUD::displayDurationForString("0123456789"), 0.9);
  EXPECT_DOUBLE_EQ(KXProgressHUD::displayDurationForString(std::string(79, 'x')), 5.0);
  KXProgressHUD::showSuccessWithStatus("Redeemed");  // 8 characters: 0.78 s
  auto hud = KXProgressHUD::sharedView();
  EXPECT_TRUE(KXProgressHUD::isVisible());
  EXPECT_EQ(hud->activityCount(), 1u);
  EXPECT_EQ(hud->maskType(), KXProgressHUDMaskTypeDimmed);
  EXPECT_FALSE(hud->imageView()->isHidden());
  EXPECT_TRUE(hud->imageView()->image());
  // In this mode the spinner is taken out of the view tree and the image takes its place.
  EXPECT_FALSE(hud->indefiniteAnimatedView()->superview());
  ASSERT_TRUE(hud->fadeOutTimer());
  // The two steps bracket the 0.78 seconds: still visible at 0.77, dismissed at 0.78. No fade has
  // to be waited for, since visibility drops when the dismissal begins.
  advance(0.77);
  EXPECT_TRUE(KXProgressHUD::isVisible());
  advance(0.01);
  EXPECT_FALSE(KXProgressHUD::isVisible());
  // A spinner show cancels a pending automatic dismissal.
  KXProgressHUD::showErrorWithStatus("Failed");
  KXProgressHUD::show();
  EXPECT_FALSE(hud->fadeOutTimer());
  // Ten seconds is beyond the 5 second cap, so a timer that had survived would have fired by now.
  advance(10);
  EXPECT_TRUE(KXProgressHUD::isVisible());
}

TEST_P(ProgressHUDTest, PanelGrowsWithALongStatus) {
  KXProgressHUD::showWithStatus(std::string(150, 'w'));
  auto hud = KXProgressHUD::sharedView();
  const ui::Rect panel = hud->hudView()->bounds();
  EXPECT_GT(panel.height(), 100);
  EXPECT_EQ(hud->stringLabel()->frame().x(), 12);
  // The label keeps a margin of 12 on both sides, so the panel is 24 wider than its text. With
  // text limited to 200, the panel reaches 224 at most.
  EXPECT_EQ(hud->stringLabel()->frame().width() + 24, panel.width());
  EXPECT_LE(panel.width(), 200 + 24);
  // An even width has a whole half, so a panel centred on a whole point also has its edges on
  // whole points instead of blurring between them.
  EXPECT_EQ(static_cast<int>(panel.width()) % 2, 0);
}

TEST_P(ProgressHUDTest, PassThroughLetsTapsReachTheScreen) {
  // This mask type decides the outcome: under the default one the same button gets no taps.
  KXProgressHUD::showWithMaskType(KXProgressHUDMaskTypePassThrough);
  int taps = 0;
  auto button = ui::Button::create(ui::ButtonType::System, {10, 10, 100, 44});
  root->view()->addSubview(button);
  button->addTarget(nullptr, [&](ui::Control&) { ++taps; }, ui::ControlEvent::TouchUpInside);
  EXPECT_TRUE(ui::Interaction::tap(button));
  EXPECT_EQ(taps, 1);
}

TEST_P(ProgressHUDTest, SpinnerPausesInTheBackground) {
  KXProgressHUD::show();
  auto spinner = KXProgressHUD::sharedView()->indefiniteAnimatedView();
  auto layer = spinner->animatedView()->layer();
  ASSERT_TRUE(layer->animationForKey(KXIndefiniteAnimatedView::kRotationKey));
  // The animation must stay on the layer, as Core Animation's default would drop it on completion.
  EXPECT_FALSE(layer->animationForKey(KXIndefiniteAnimatedView::kRotationKey)->removedOnCompletion);
  // Going to the background takes the rotation off the layer and keeps it in pausedAnimation.
  // Coming back adds it under the same key and clears the stored one, so the two are never both
  // set in these checks.
  ui::Application::shared().enterBackground();
  EXPECT_FALSE(spinner->isAnimating());
  EXPECT_TRUE(spinner->pausedAnimation());
  EXPECT_FALSE(layer->animationForKey(KXIndefiniteAnimatedView::kRotationKey));
  ui::Application::shared().enterForeground();
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_FALSE(spinner->pausedAnimation());
  EXPECT_TRUE(layer->animationForKey(KXIndefiniteAnimatedView::kRotationKey));
}

TEST_P(ProgressHUDTest, KeyboardMovesThePanelUp) {
  auto field = std::make_shared<ui::TextField>(ui::Rect(10, 100, 200, 40));
  root->view()->addSubview(field);
  KXProgressHUD::showWithMaskType(KXProgressHUDMaskTypePassThrough);
  auto hud = KXProgressHUD::sharedView();
  const double before = hud->hudView()->center().y;
  field->becomeFirstResponder();
  const double keyboard = ui::Keyboard::shownFrame(ui::KeyboardType::Default).height();
  // The panel sits at 45 percent of the reduced height. With a window 568 high and a keyboard of
  // 216, that is floor(392 * 0.45) = 176, compared with 255 without the keyboard.
  const double expected = std::floor((window->bounds().height() + 40 - keyboard) * 0.45);
  // The clock has not been advanced, so the new centre must be set as soon as the field gets the
  // keyboard.
  EXPECT_EQ(hud->hudView()->center().y, expected);
  EXPECT_LT(expected, before);
}

UIKIT_BOTH_IDIOMS(ProgressHUDTest);

}  // namespace
}  // namespace uikit_testing
