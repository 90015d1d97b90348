/*
 * Sends simulated touches, drags, keys and a rotation to views and controllers, and checks which
 * handlers run, in what order and with what values. The handlers write into lists or counters
 * local to the test, which are then compared whole, so an extra call fails as surely as a missing
 * one. Tests of gestures add their views to the fixture's empty screen; those of key input and
 * rotation show a controller of their own. URL opening and the share sheet are checked through
 * what the application and the completion record.
 */
#include <gmock/gmock.h>

#include "platform/ui/AlertController.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

// The screen is already in a window when a test starts, so views added to it can be reached by
// touches.
class GesturesTest : public IdiomTest {
 protected:
  void SetUp() override {
    IdiomTest::SetUp();
    screen = std::make_shared<ViewController>();
    window = showWindow(screen);
  }
  std::shared_ptr<ViewController> screen;
  std::shared_ptr<Window> window;
};

// Turns every touch away while allow is false, which is how it starts.
class RefusingDelegate : public GestureRecognizerDelegate {
 public:
  bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) override { return allow; }
  bool allow = false;
};

TEST_P(GesturesTest, TapLongPressSwipeAndPanReachTheirRecognisers) {
  auto label = std::make_shared<Label>(Rect(20, 100, 200, 40));
  // Switched on explicitly because labels, as in UIKit, do not take touches by default.
  label->setUserInteractionEnabled(true);
  screen->view()->addSubview(label);
  std::vector<std::string> seen;
  auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& g) {
    // The position is in the label's own coordinates: the middle of a label 200 wide is 100,
    // though it lies at 120 on the screen.
    seen.push_back("tap@" + std::to_string(int(g.locationInView(label.get()).x)));
  });
  auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) {
    // The handler runs for later states too; recording Began alone gives one entry per press.
    if (g.state() == GestureState::Began) seen.push_back("press");
  });
  auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { seen.push_back("swipe-up"); });
  swipe->direction = SwipeDirection::Up;
  auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
    if (g.state() == GestureState::Ended) {
      // The cast holds because this handler belongs to a pan recogniser only. Read at Ended, the
      // translation is that of the whole movement.
      seen.push_back("pan " + std::to_string(int(static_cast<PanGestureRecognizer&>(g).translationInView(nullptr).x)));
    }
  });
  // The list's type is spelled out because the four pointers have different types, from which none
  // could be deduced.
  for (auto g : std::initializer_list<std::shared_ptr<GestureRecognizer>>{tap, press, swipe, pan}) {
    label->addGestureRecognizer(g);
  }
  EXPECT_TRUE(Interaction::tap(label));
  EXPECT_TRUE(Interaction::longPress(label));
  // No recogniser wants a downward swipe, so the call reports false and adds nothing to seen.
  EXPECT_FALSE(Interaction::swipe(label, SwipeDirection::Down));
  EXPECT_TRUE(Interaction::swipe(label, SwipeDirection::Up));
  EXPECT_TRUE(Interaction::pan(label, {80, 0}));
  EXPECT_THAT(seen, ::testing::ElementsAre("tap@100", "press", "swipe-up", "pan 80"));

  auto refusing = std::make_shared<RefusingDelegate>();
  tap->setDelegate(refusing);
  Interaction::tap(label);
  // Still the four entries from before: the delegate refused the touch, so the tap handler did not
  // run.
  EXPECT_EQ(seen.size(), 4u);
  label->removeGestureRecognizer(tap);
  EXPECT_FALSE(tap->view());
}

TEST_P(GesturesTest, ScreenEdgePanReportsTranslationAndStates) {
  std::vector<GestureState> states;
  double last = 0;
  auto edge = std::make_shared<ScreenEdgePanGestureRecognizer>([&](GestureRecognizer& g) {
    // Records every state, unlike the handlers in the test above, because here the sequence itself
    // is checked.
    states.push_back(g.state());
    last = static_cast<PanGestureRecognizer&>(g).translationInView(nullptr).x;
  });
  edge->edges = RectEdge::Left;
  screen->view()->addGestureRecognizer(edge);
  EXPECT_TRUE(Interaction::edgePan(RectEdge::Left, {120, 0}));
  EXPECT_THAT(states, ::testing::ElementsAre(GestureState::Began, GestureState::Changed, GestureState::Ended));
  EXPECT_EQ(last, 120);
  // The recogniser watches the left edge only, so a pan from the right finds no taker.
  EXPECT_FALSE(Interaction::edgePan(RectEdge::Right, {-50, 0}));
  states.clear();
  // The last argument cancels the gesture instead of finishing it. The states are cleared first so
  // that the last one belongs to this pan.
  Interaction::edgePan(RectEdge::Left, {30, 0}, true);
  EXPECT_EQ(states.back(), GestureState::Cancelled);
}

TEST_P(GesturesTest, TapRecogniserThatDoesNotCancelLetsTheControlFireToo) {
  auto button = std::make_shared<Control>(Rect(20, 300, 100, 44));
  screen->view()->addSubview(button);
  int taps = 0, recognised = 0;
  button->addTarget(nullptr, [&](Control&) { ++taps; }, ControlEvent::TouchUpInside);
  auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++recognised; });
  // The recogniser sits on the view around the button, so one tap concerns both. By default it
  // cancels the touch for the button.
  screen->view()->addGestureRecognizer(tap);
  Interaction::tap(button);
  EXPECT_EQ(recognised, 1);
  EXPECT_EQ(taps, 0);  // cancelled by the recogniser
  tap->setCancelsTouchesInView(false);
  Interaction::tap(button);
  EXPECT_EQ(recognised, 2);
  // Two taps recognised, but only the second, made after the setting was turned off, also reached
  // the button.
  EXPECT_EQ(taps, 1);
}

TEST_P(GesturesTest, ScrollViewDragRunsItsDelegateAndPagingSnaps) {
  class Recorder : public ScrollViewDelegate {
   public:
    void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("begin"); }
    // The target is passed by reference, so a delegate could change where the scroll ends; this
    // one only notes it.
    void scrollViewWillEndDragging(ScrollView&, Point, Point& target) override {
      calls.push_back("willEnd " + std::to_string(int(target.x)));
    }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
      calls.push_back(decelerate ? "end+decelerate" : "end");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("stopped"); }
    std::vector<std::string> calls;
  };
  auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 300, 200));
  // Content 900 wide in a view 300 wide makes three pages, at 0, 300 and 600.
  scroll->setContentSize({900, 200});
  scroll->setPagingEnabled(true);
  auto recorder = std::make_shared<Recorder>();
  scroll->setDelegate(recorder);
  screen->view()->addSubview(scroll);
  // Dragging 120 to the left is less than half a page, so by distance alone it would fall back to
  // 0; the velocity carries it on to 300.
  scroll->drag({-120, 0}, {1, 0});
  EXPECT_EQ(scroll->contentOffset().x, 300);
  EXPECT_THAT(recorder->calls, ::testing::ElementsAre("begin", "willEnd 300", "end+decelerate", "stopped"));
  // From 300 the drag would reach 1300; it is held to 600, which is 900 less the view's 300.
  scroll->drag({-1000, 0}, {1, 0});
  EXPECT_EQ(scroll->contentOffset().x, 600);  // the last page
}

// Takes keys with no text field involved. typed is a log rather than edited text: a deletion adds
// "<", so its place among the keys can be seen.
class KeyInputController : public ViewController {
 public:
  bool canBecomeFirstResponder() const override { return true; }
  bool takesKeyInput() const override { return true; }
  KeyboardType keyboardType() const override { return KeyboardType::NumberPad; }
  void insertText(const std::string& t) override { typed += t; }
  void deleteBackward() override { typed += "<"; }
  std::string typed;
};

TEST_P(GesturesTest, AControllerCanTakeKeyInputItself) {
  auto screen2 = std::make_shared<KeyInputController>();
  showWindow(screen2);
  ASSERT_TRUE(screen2->becomeFirstResponder());
  EXPECT_EQ(Application::shared().keyboard().type(), KeyboardType::NumberPad);
  Interaction::type("12");
  Interaction::deleteBackward();
  Interaction::pressReturn();
  // Return arrives as inserted text, a line break, after the two digits and the deletion.
  EXPECT_EQ(screen2->typed, "12<\n");
  screen2->resignFirstResponder();
  EXPECT_FALSE(Application::shared().keyboard().isVisible());
}

TEST_P(GesturesTest, RotationResizesWindowsTellsControllersAndPostsTheChange) {
  class SizeRecorder : public ViewController {
   public:
    void viewWillTransitionToSize(Size s, TransitionCoordinator& c) override {
      sizes.push_back(s);
      // The first callback, for the animation, is left empty; the second runs when the transition
      // is over, so durations stays empty until then.
      c.animateAlongside({}, [this](const TransitionCoordinator& ctx) { durations.push_back(ctx.transitionDuration()); });
    }
    std::vector<Size> sizes;
    std::vector<double> durations;
  };
  auto vc = std::make_shared<SizeRecorder>();
  auto w = showWindow(vc);
  std::vector<int> oldOrientations;
  foundation::NotificationCenter::defaultCenter().addObserver(
      kApplicationDidChangeStatusBarOrientationNotification, [&](const foundation::Notification& n) {
        // As in UIKit, the notification carries the orientation that was left, not the new one.
        oldOrientations.push_back(*n.userInfoValue<int>(kApplicationStatusBarOrientationUserInfoKey));
      });
  // Width and height change places: a screen of 320 by 480 would become 480 by 320.
  const Size portrait = Application::shared().portraitScreenSize();
  Application::shared().rotate(InterfaceOrientation::LandscapeLeft, 0.4);
  EXPECT_EQ(w->bounds().size, (Size{portrait.height, portrait.width}));
  EXPECT_EQ(vc->view()->frame().size, (Size{portrait.height, portrait.width}));
  ASSERT_EQ(vc->sizes.size(), 1u);
  EXPECT_EQ(vc->sizes[0], (Size{portrait.height, portrait.width}));
  // The sizes are already the new ones here while the animation has yet to run; only advancing the
  // full 0.4 seconds completes it.
  EXPECT_TRUE(vc->durations.empty());
  advance(0.4);
  EXPECT_THAT(vc->durations, ::testing::ElementsAre(0.4));
  EXPECT_THAT(oldOrientations, ::testing::ElementsAre(1));
  EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::LandscapeLeft);
}

TEST_P(GesturesTest, OpenedURLsAreRecordedBySchemeAnswer) {
  auto& app = Application::shared();
  EXPECT_TRUE(app.openURL("telprompt://123"));
  EXPECT_FALSE(app.canOpenURL("kolvane://deal/1"));
  // A refused address is not recorded, so the list below holds this one once, from the call made
  // after its scheme was allowed.
  EXPECT_FALSE(app.openURL("kolvane://deal/1"));
  app.setCanOpenScheme("kolvane", true);
  EXPECT_TRUE(app.openURL("kolvane://deal/1"));
  EXPECT_THAT(app.openedURLs(), ::testing::ElementsAre("telprompt://123", "kolvane://deal/1"));
}

TEST_P(GesturesTest, ShareSheetReportsTheChosenActivity) {
  auto share = std::make_shared<ActivityViewController>(std::vector<std::string>{"Great deal!"});
  std::vector<std::string> done;
  // A "+" marks an activity that was completed, a "-" one that was not.
  share->setCompletion([&](const std::string& type, bool completed) { done.push_back(type + (completed ? "+" : "-")); });
  // On the tablet the sheet is shown as a popover, which needs a view to point at before it is
  // presented.
  if (Application::shared().isPad()) {
    auto pop = share->popoverPresentationController();
    ASSERT_TRUE(pop);
    pop->setSourceView(screen->view());
    pop->setPermittedArrowDirections(PopoverArrowDirection::Up | PopoverArrowDirection::Down);
  }
  screen->present(share, false);
  EXPECT_EQ(Interaction::topViewController(), share);
  // Choosing an activity both reports it and closes the sheet; the test does not dismiss anything
  // itself.
  share->choose("mail");
  EXPECT_THAT(done, ::testing::ElementsAre("mail+"));
  EXPECT_FALSE(screen->presentedViewController());
}

INSTANTIATE_TEST_SUITE_P(Idioms, GesturesTest, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
                         idiomName);

}  // namespace
}  // namespace ui::testing
