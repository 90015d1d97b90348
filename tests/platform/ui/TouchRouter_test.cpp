/*
 * Plays touches, wheel turns and caret moves into views in a test window and checks what the
 * controls, gesture recognisers, scroll views and delegates report. Most tests hand points to a
 * router in the order began, moved, ended; the pager-inside-a-page test goes through Interaction,
 * and the caret test calls the text views directly. Time passes when a test advances the run
 * loop's clock, so the advances between moves decide speeds, long presses and the snap after a
 * wheel. Many tests reuse their views from one gesture to the next, so an expected value often
 * depends on the gestures before it.
 */
#include <gmock/gmock.h>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TouchRouter.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

// Real pointer paths (as the window host feeds them) recognised on the run loop's clock.
class TouchRouterTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    root = std::make_shared<ViewController>();
    // The window is kept because the router's began and scroll take it together with a point.
    window = showWindow(root);
  }
  // A drag from `from` by `by`, in `steps` moves spaced `seconds` apart.
  void drag(Point from, Point by, int steps = 10, double seconds = 0.01) {
    // Time passes before a move and not after the last one, so the finger is still moving when it
    // lifts. With by = {100, 0}, 10 steps and 0.01 s, the moves land 10, 20 … 100 points along,
    // which is 1000 points per second.
    router.began(window, from);
    for (int i = 1; i <= steps; ++i) {
      advance(seconds);
      router.moved({from.x + by.x * i / steps, from.y + by.y * i / steps});
    }
    router.ended(from + by);
  }
  std::shared_ptr<ViewController> root;
  std::shared_ptr<Window> window;
  // GoogleTest builds a new fixture for each test, so a touch or click left in this router does
  // not reach the next test.
  TouchRouter router;
};

// The handlers append to one list, so comparing it checks the order of the events and also that no
// other recorded event came.
TEST_F(TouchRouterTest, ButtonHighlightsTracksDragExitAndFiresOnlyWhenLiftedInside) {
  auto button = std::make_shared<Button>(Rect(50, 50, 100, 40));
  root->view()->addSubview(button);
  std::vector<std::string> events;
  button->addTarget(nullptr, [&](Control&) { events.push_back("up-inside"); }, ControlEvent::TouchUpInside);
  button->addTarget(nullptr, [&](Control&) { events.push_back("exit"); }, ControlEvent::TouchDragExit);
  button->addTarget(nullptr, [&](Control&) { events.push_back("enter"); }, ControlEvent::TouchDragEnter);
  button->addTarget(nullptr, [&](Control&) { events.push_back("up-outside"); }, ControlEvent::TouchUpOutside);

  // The button covers y from 50 to 90, so this touch starts and lifts inside it, 5 points apart.
  router.began(window, {100, 70});
  EXPECT_TRUE(button->isHighlighted());
  router.moved({100, 75});
  router.ended({100, 75});
  EXPECT_FALSE(button->isHighlighted());
  EXPECT_EQ(events, (std::vector<std::string>{"up-inside"}));

  // The list is emptied so that the second touch is compared by itself. It leaves the button,
  // comes back and leaves again before the lift, hence exit, enter, exit and then up-outside in
  // place of up-inside.
  events.clear();
  router.began(window, {100, 70});
  router.moved({100, 300});
  EXPECT_FALSE(button->isHighlighted()) << "dragged beyond the slop";
  router.moved({100, 80});
  EXPECT_TRUE(button->isHighlighted());
  router.moved({100, 400});
  router.ended({100, 400});
  EXPECT_EQ(events, (std::vector<std::string>{"exit", "enter", "exit", "up-outside"}));
}

TEST_F(TouchRouterTest, TapsCountClicksLongPressWaitsForTheClockPanReportsTranslationAndVelocity) {
  auto target = std::make_shared<View>(Rect(0, 100, 375, 300));
  root->view()->addSubview(target);
  int singles = 0, doubles = 0;
  auto single = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++singles; });
  auto dbl = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++doubles; });
  dbl->numberOfTapsRequired = 2;
  std::vector<GestureState> presses;
  auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) { presses.push_back(g.state()); });
  std::vector<GestureState> pans;
  Point translation, velocity;
  // Both values are overwritten at each call, so after a drag they hold what the recogniser said
  // at its last state, Ended.
  auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
    pans.push_back(g.state());
    translation = static_cast<PanGestureRecognizer&>(g).translationInView(nullptr);
    velocity = static_cast<PanGestureRecognizer&>(g).velocityInView(nullptr);
  });
  for (auto& g : std::vector<std::shared_ptr<GestureRecognizer>>{single, dbl, press, pan}) target->addGestureRecognizer(g);

  // The last argument is the click count. The first click raises singles; the second, with count
  // 2, raises doubles and leaves singles at 1. Its lift one point away still makes a tap.
  router.began(window, {100, 200}, 1);
  router.ended({100, 200});
  router.began(window, {100, 200}, 2);
  router.ended({101, 201});
  EXPECT_EQ(singles, 1);
  EXPECT_EQ(doubles, 1);

  // The two advances bracket the threshold: nothing is reported at 0.49 s, and the press has begun
  // by 0.5 s, before the finger lifts.
  router.began(window, {100, 200});
  advance(0.49);
  EXPECT_TRUE(presses.empty());
  advance(0.01);
  router.ended({100, 200});
  EXPECT_EQ(presses, (std::vector<GestureState>{GestureState::Began, GestureState::Ended}));
  EXPECT_EQ(singles, 1) << "a recognised long press is no tap";

  // The finger travels 100 points but the translation is 90, because the first 10-point move is
  // the one that begins the pan.
  drag({100, 200}, {100, 0}, 10, 0.01);
  ASSERT_GE(pans.size(), 3u);
  EXPECT_EQ(pans.front(), GestureState::Began);
  EXPECT_EQ(pans.back(), GestureState::Ended);
  EXPECT_NEAR(translation.x, 90, 1e-6) << "counted from where the pan began";
  EXPECT_NEAR(velocity.x, 1000, 50) << "10 points per 10 ms";
  EXPECT_TRUE(presses.size() == 2) << "moving cancels the long-press timer";
  // The drag lasted 0.1 s, too short for a long press to come due. The extra second shows that no
  // timer left from it fires later.
  advance(1);
  EXPECT_EQ(presses.size(), 2u);
}

TEST_F(TouchRouterTest, SwipeAndScreenEdgePanNeedDirectionAndEdge) {
  auto target = std::make_shared<View>(Rect(0, 0, 375, 667));
  root->view()->addSubview(target);
  int lefts = 0, edges = 0;
  auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { ++lefts; });
  swipe->direction = SwipeDirection::Left;
  // The pan reports several states during one drag; counting Ended makes one drag one count.
  auto edge = std::make_shared<ScreenEdgePanGestureRecognizer>([&](GestureRecognizer& g) {
    if (g.state() == GestureState::Ended) ++edges;
  });
  edge->edges = RectEdge::Left;
  target->addGestureRecognizer(swipe);
  target->addGestureRecognizer(edge);

  // A drift of 5 points down over 120 points across still counts as a swipe to the left.
  drag({300, 300}, {-120, 5});
  EXPECT_EQ(lefts, 1);
  drag({100, 300}, {120, 0});
  EXPECT_EQ(lefts, 1) << "wrong direction";
  EXPECT_EQ(edges, 0) << "not from the edge";
  // This drag goes right like the one before it; starting 5 points from the left edge instead of
  // 100 is what lets the edge pan recognise it.
  drag({5, 300}, {150, 0});
  EXPECT_EQ(edges, 1);
}

class PageCounter : public ScrollViewDelegate {
 public:
  void scrollViewWillBeginDragging(ScrollView&) override { ++began; }
  // Counts the end of a drag whatever the flag says, so began and ended can be compared one to
  // one.
  void scrollViewDidEndDragging(ScrollView&, bool) override { ++ended; }
  int began = 0, ended = 0;
};

TEST_F(TouchRouterTest, DragsAndWheelScrollThroughTheDelegateAndPagingSnaps) {
  auto pages = std::make_shared<ScrollView>(Rect(0, 0, 375, 200));
  pages->setContentSize({375 * 4, 200});
  pages->setPagingEnabled(true);
  auto list = std::make_shared<ScrollView>(Rect(0, 200, 375, 400));
  list->setContentSize({375, 4000});
  root->view()->addSubview(pages);
  root->view()->addSubview(list);
  auto delegate = std::make_shared<PageCounter>();
  pages->setDelegate(delegate);
  auto button = std::make_shared<Button>(Rect(10, 10, 100, 40));
  pages->addSubview(button);
  int fired = 0;
  button->addTarget(nullptr, [&](Control&) { ++fired; }, ControlEvent::TouchUpInside);

  // 150 points is less than half of the 375-point page, so distance alone would fall back to page
  // 0; the speed of 3000 points per second turns the page. The offset is read right after the
  // lift, without advancing the clock.
  drag({100, 30}, {-150, 0}, 5, 0.01);  // starts on the button: the scroll takes the touch
  EXPECT_EQ(pages->contentOffset().x, 375);
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(button->isHighlighted());
  EXPECT_EQ(delegate->began, 1);
  EXPECT_EQ(delegate->ended, 1);

  // 10 points per half second is 20 points per second, too slow to turn the page, and 60 points is
  // well short of half a page.
  drag({200, 100}, {-60, 0}, 6, 0.5);  // slow and short: back to the nearest page
  EXPECT_EQ(pages->contentOffset().x, 375);

  router.scroll(window, {100, 100}, {0, 40});  // a vertical wheel over a horizontal pager
  router.scroll(window, {100, 100}, {0, 40});
  EXPECT_EQ(pages->contentOffset().x, 375 + 80);
  // Before the delay the pager rests between pages at 455, which is nearer to 375 than to 750.
  // Once the wheel has been still for the delay, it goes on to the next page in the direction of
  // the wheel.
  advance(TouchRouter::kWheelRestDelay);
  EXPECT_EQ(pages->contentOffset().x, 750);

  // The point lies in the list, which covers y from 200 to 600, so the pager above it is not
  // involved.
  router.scroll(window, {100, 400}, {0, 120});
  EXPECT_EQ(list->contentOffset().y, 120);
  router.scroll(window, {100, 400}, {0, -1000});
  EXPECT_EQ(list->contentOffset().y, 0) << "clamped";
}

// A pager inside a page that scrolls up and down: the vertical wheel is the page's wherever the
// pointer is; the pager turns with a horizontal wheel, with Shift and the vertical wheel, and with
// a drag. A pager that no page holds still takes the vertical wheel across.
TEST_F(TouchRouterTest, AVerticalWheelOverAPagerInsideAPageScrollsThePage) {
  auto page = std::make_shared<ScrollView>(Rect(0, 0, 375, 600));
  page->setContentSize({375, 2000});
  auto pager = std::make_shared<ScrollView>(Rect(20, 100, 300, 200));
  pager->setContentSize({300 * 3, 200});
  pager->setPagingEnabled(true);
  // Its pages' content, under the pointer whatever the page.
  auto cell = std::make_shared<View>(Rect(0, 0, 300 * 3, 200));
  pager->addSubview(cell);
  page->addSubview(pager);
  root->view()->addSubview(page);
  // The offsets are not reset between rows, so the order matters: Shift with the wheel starts from
  // the 300 left by the horizontal wheel and ends at 600, and the last row goes back to 300.
  const struct {
    const char* what;
    Point delta;
    unsigned modifiers;
    double pageY, pagerX;  // where both rest once the wheel stopped
  } cases[] = {
      {"vertical wheel down", {0, 120}, KeyModifier::None, 120, 0},
      {"vertical wheel up", {0, -120}, KeyModifier::None, 0, 0},
      {"horizontal wheel", {80, 0}, KeyModifier::None, 0, 300},
      {"Shift with the vertical wheel", {0, 80}, KeyModifier::Shift, 0, 600},
      {"horizontal wheel back", {-80, 0}, KeyModifier::None, 0, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Interaction::wheel(cell, c.delta, c.modifiers));
    // Goes past the rest delay by half a second so that the pager has snapped before its offset is
    // read. A turn of 80 points thus ends a whole 300-point page further.
    advance(TouchRouter::kWheelRestDelay + 0.5);
    EXPECT_EQ(page->contentOffset().y, c.pageY);
    EXPECT_EQ(pager->contentOffset().x, c.pagerX);
  }
  // A drag turns it too.
  ASSERT_TRUE(Interaction::pointerDown(cell));
  // The pager starts at 300, where the last row left it, and the drag to the left brings it to the
  // third page at 600 while the page around it stays at 0.
  for (int i = 1; i <= 10; ++i) {
    advance(0.01);
    Interaction::pointerMove({-20.0 * i, 0});
  }
  Interaction::pointerUp();
  advance(1);
  EXPECT_EQ(pager->contentOffset().x, 600);
  EXPECT_EQ(page->contentOffset().y, 0);

  // Outside any page, the vertical wheel turns it.
  pager->removeFromSuperview();
  // The same pager moves to the root view, below the page's bottom edge at 600, so no scroll view
  // holds it. Its offset is reset because the drag left it at 600.
  pager->setFrame({20, 620, 300, 200});
  root->view()->addSubview(pager);
  pager->setContentOffset({0, 0});
  ASSERT_TRUE(Interaction::wheel(cell, {0, 80}));
  advance(TouchRouter::kWheelRestDelay + 0.5);
  EXPECT_EQ(pager->contentOffset().x, 300);
}

// What a scroll view and a pan are told at the lift.
class LiftRecorder : public ScrollViewDelegate {
 public:
  // The target offset, passed by reference, is left alone so that the scroll view's own choice of
  // page stands.
  void scrollViewWillEndDragging(ScrollView&, Point v, Point&) override { velocity = v; }
  // No row expects -1, so it shows that the delegate was not called.
  Point velocity{-1, -1};
};

TEST_F(TouchRouterTest, TheSpeedAtTheLiftIsThatOfTheLastMovesAndAPauseBeforeItThrowsNothing) {
  auto pages = std::make_shared<ScrollView>(Rect(0, 0, 375, 200));
  pages->setContentSize({375 * 4, 200});
  pages->setPagingEnabled(true);
  auto recorder = std::make_shared<LiftRecorder>();
  pages->setDelegate(recorder);
  auto panned = std::make_shared<View>(Rect(0, 200, 375, 400));
  Point panVelocity{-1, -1};
  panned->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
    if (g.state() == GestureState::Ended) panVelocity = static_cast<PanGestureRecognizer&>(g).velocityInView(nullptr);
  }));
  root->view()->addSubview(pages);
  root->view()->addSubview(panned);
  // Rows with a page of 0 or more drag the pager and read the delegate; a page of -1 marks a row
  // for the pan. The first two rows differ in the hold alone: the same 100 points turn the page
  // when lifted moving and fall back when held still. The slow row covers 200 points, past the
  // half page of 187.5.
  const struct {
    const char* what;
    Point from;
    double by;      // points across, in 10 moves
    double apart;   // seconds between moves
    double hold;    // seconds held still before the lift
    bool moving;    // whether the lift comes with the speed of the moves (by / 10 / apart)
    double page;    // where the pager rests, from page 1
  } cases[] = {
      {"a pager dragged and lifted moving", {200, 100}, -100, 0.01, 0, true, 2},
      {"a pager dragged quickly, held still", {200, 100}, -100, 0.01, 0.5, false, 1},
      {"a pager dragged back quickly, held still", {200, 100}, 100, 0.01, 0.5, false, 1},
      {"a pager dragged slowly past half a page", {300, 100}, -200, 0.06, 0, true, 2},
      {"a pan lifted moving", {200, 300}, 100, 0.01, 0, true, -1},
      {"a pan held still", {200, 300}, 100, 0.01, 0.5, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting on page 1 leaves room to turn either way. The velocities are reset too, so a value
    // from the previous row cannot satisfy this one.
    pages->setContentOffset({375, 0});
    recorder->velocity = panVelocity = {-1, -1};
    router.began(window, c.from);
    for (int i = 1; i <= 10; ++i) {
      advance(c.apart);
      router.moved({c.from.x + c.by * i / 10, c.from.y});
    }
    advance(c.hold);
    // The lift is at the point of the last move, so it adds no distance; after a hold it only ends
    // a finger at rest.
    router.ended({c.from.x + c.by, c.from.y});
    // For the first row this is -100 / 10 / 0.01 = -1000 points per second, so the delegate is
    // expected to get +1 point per millisecond.
    const double fingerSpeed = c.moving ? c.by / 10 / c.apart : 0;  // points per second
    if (c.page >= 0) {
      // The content moves against the finger, in points per millisecond.
      EXPECT_NEAR(recorder->velocity.x, -fingerSpeed / 1000, 1e-5);
      EXPECT_EQ(recorder->velocity.y, 0);
      EXPECT_EQ(pages->contentOffset().x, 375 * c.page);
    } else {
      EXPECT_NEAR(panVelocity.x, fingerSpeed, 0.01);
    }
  }
}

// A finger's speed is measured on the monotonic clock: a step of the wall clock during a drag or
// just before the lift changes no speed.
TEST_F(TouchRouterTest, AWallClockStepChangesNoSpeedOfAFinger) {
  auto panned = std::make_shared<View>(Rect(0, 200, 375, 400));
  Point panVelocity{-1, -1};
  panned->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
    if (g.state() == GestureState::Ended) panVelocity = static_cast<PanGestureRecognizer&>(g).velocityInView(nullptr);
  }));
  root->view()->addSubview(panned);
  // The steps go forwards and backwards, in the middle of the drag, between the last two moves and
  // just before the lift.
  const struct {
    double wallStep;
    int afterMove;  // the step comes after this move (10: just before the lift)
  } rows[] = {{60, 10}, {-60, 10}, {60, 5}, {-60, 5}, {86400, 9}, {-86400, 9}};
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "wall step " << row.wallStep << " after move " << row.afterMove);
    panVelocity = {-1, -1};
    const Point from{200, 300};
    router.began(window, from);
    for (int i = 1; i <= 10; ++i) {
      advance(0.01);
      router.moved({from.x + 10.0 * i, from.y});
      // The wall clock jumps while the time from advance stays 0.01 s per move. Timed by the wall
      // clock, a 10-point move across a step of 60 s would come out near 0.17 points per second
      // instead of 1000.
      if (i == row.afterMove) foundation::RunLoop::main().stepWallClock(row.wallStep);
    }
    router.ended({from.x + 100, from.y});
    EXPECT_NEAR(panVelocity.x, 1000, 0.01) << "10 points per 10 ms";
    EXPECT_EQ(panVelocity.y, 0);
    advance(1);
  }
}

TEST_F(TouchRouterTest, CaretMovesSelectsAndEditsInFieldsAndTextViews) {
  auto field = std::make_shared<TextField>(Rect(10, 10, 300, 30));
  root->view()->addSubview(field);
  field->becomeFirstResponder();
  // The é takes two bytes in UTF-8, so the steps below show that the caret moves by characters:
  // two to the left of the end is between the two l's, where the X goes.
  field->insertText("héllo");
  field->moveCaret(Responder::CaretMove::Left, false);
  field->moveCaret(Responder::CaretMove::Left, false);
  field->insertText("X");
  EXPECT_EQ(field->text(), "hélXlo");
  field->moveCaret(Responder::CaretMove::LineStart, false);
  field->moveCaret(Responder::CaretMove::Right, true);
  field->moveCaret(Responder::CaretMove::Right, true);
  EXPECT_EQ(field->selectedText(), "hé");
  // With a selection, deleting forward removes the selection, here "hé", and not the character
  // after it.
  field->deleteForward();
  EXPECT_EQ(field->text(), "lXlo");
  // From the end, two extending moves left select "lo"; the move right then pulls the moving end
  // back over the l and leaves "o".
  field->moveCaret(Responder::CaretMove::LineEnd, false);
  field->moveCaret(Responder::CaretMove::Left, true);
  field->moveCaret(Responder::CaretMove::Left, true);
  field->moveCaret(Responder::CaretMove::Right, true);
  EXPECT_EQ(field->selectedText(), "o") << "the anchor stays where the selection began";
  field->setSecureTextEntry(true);
  field->selectAll();
  EXPECT_EQ(field->selectedText(), "") << "no password reaches the clipboard";

  auto notes = std::make_shared<TextView>(Rect(10, 60, 300, 200));
  root->view()->addSubview(notes);
  notes->becomeFirstResponder();
  notes->insertText("one\ntwo");
  // The caret goes from the end of "two" to the end of "one", where the "!" lands. Down then
  // returns it to the end of the second line, so the deletion takes the "o" of "two".
  notes->moveCaret(Responder::CaretMove::Up, false);
  notes->insertText("!");
  EXPECT_EQ(notes->text(), "one!\ntwo");
  notes->moveCaret(Responder::CaretMove::Down, false);
  notes->deleteBackward();
  EXPECT_EQ(notes->text(), "one!\ntw");
}

}  // namespace
}  // namespace ui::testing
