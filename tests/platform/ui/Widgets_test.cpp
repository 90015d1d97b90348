/*
 * Drives the page control, the badge and the segmented slider switch through their public calls
 * and checks the geometry, events and pixels that result. A shared fixture puts a white screen in
 * a window, and a derived one adds a ready slider switch whose callbacks write to counters the
 * tests read. Taps and drags go through Interaction, time moves through advance, and drawn output
 * comes from Renderer as an image sampled point by point. The tests are parameterised by idiom, so
 * they run once as a phone and once as a tablet.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/BadgeView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SegmentedSliderSwitch.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

const Color kGray = Color::rgba(0.5, 0.5, 0.5);
const Color kGreen = Color::rgba(0, 0.6, 0);
const Color kWidgetRed = Color::rgba(1, 0, 0);

// Colours match when each channel, alpha included, differs by less than 0.02, about five steps of
// an 8-bit channel. That leaves room for rounding in a render, and because alpha counts, a
// transparent pixel does not pass for white.
bool near(const Color& a, const Color& b) {
  return std::abs(a.red - b.red) < 0.02 && std::abs(a.green - b.green) < 0.02 && std::abs(a.blue - b.blue) < 0.02 &&
         std::abs(a.alpha - b.alpha) < 0.02;
}

// A developer can look at the widgets: MC_WIDGET_PNG_DIR=/tmp/widgets writes each render there.
void keepWidgetForLooking(const Image& image, const std::string& name) {
  const char* dir = std::getenv("MC_WIDGET_PNG_DIR");
  // Unset and empty both mean no files are written, so an ordinary test run leaves the disk alone.
  if (!dir || !*dir) return;
  std::filesystem::create_directories(dir);
  image.writePNG((std::filesystem::path(dir) / (name + ".png")).string());
}

class WidgetsTest : public IdiomTest {
 protected:
  // The base set-up runs first, then the window is shown. The white background gives the subviews
  // a known colour behind them.
  void SetUp() override {
    IdiomTest::SetUp();
    screen = std::make_shared<ViewController>();
    window = showWindow(screen);
    screen->view()->setBackgroundColor(Color::white());
  }
  // Goes into the PNG names so that the tablet run does not overwrite the phone run's picture. It
  // reads the test parameter, so it can be called from TEST_P bodies only.
  std::string idiom() const { return GetParam() == UserInterfaceIdiom::Pad ? "tablet" : "phone"; }
  std::shared_ptr<ViewController> screen;
  std::shared_ptr<Window> window;
};

// ---- page control

class BookingDots : public PageControlDelegate {
 public:
  std::optional<Color> colorForDotAtIndex(PageControl&, int index) override {
    if (index == 2) return kWidgetRed;
    return std::nullopt;
  }
  // The selected dot takes the same answer as an unselected one: red for index 2, and no colour
  // for the others, which leaves them to the control's own settings.
  std::optional<Color> selectedColorForDotAtIndex(PageControl& c, int index) override {
    return colorForDotAtIndex(c, index);
  }
};

TEST_P(WidgetsTest, PageControlShowsAWindowOfDotsAroundTheCurrentPage) {
  struct Case {
    int pages;
    std::optional<int> visible;
    int current;
    int count;
    int first;
  };
  // Columns are pages, visible limit, current page, expected dot count and expected first page.
  // With 20 pages and a limit of 10 the first page is the current one less half the limit, held
  // between 0 and 20 - 10. Page 9 gives 9 - 5 = 4, page 0 would give -5 and is held at 0, and page
  // 19 would give 14 and is held at 10.
  const Case cases[] = {
      {5, std::nullopt, 2, 5, 0},  // no limit: every page
      {20, 10, 0, 10, 0},
      {20, 10, 9, 10, 4},          // the current page keeps to the middle
      {20, 10, 19, 10, 10},        // up against the end
      {3, 10, 1, 3, 0},            // fewer pages than the limit
      {0, 0, 0, 0, 0},             // a single tile's strip: nothing shows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pages << " pages, current " << c.current);
    auto control = std::make_shared<PageControl>();
    control->setNumberOfPages(c.pages);
    control->setNumberOfVisiblePages(c.visible);
    control->setCurrentPage(c.current);
    EXPECT_EQ(control->visibleDotCount(), c.count);
    EXPECT_EQ(control->firstVisiblePage(), c.first);
    // With no dots even the current page has no rectangle, so the empty strip skips these checks.
    // Otherwise first + count is the page just past the window: for current page 9 that is 4 + 10
    // = 14, a real page that still has no dot.
    if (c.count > 0) {
      EXPECT_TRUE(control->rectForDot(c.current));
      EXPECT_FALSE(control->rectForDot(c.first + c.count));
    }
  }
}

TEST_P(WidgetsTest, PageControlSizeFollowsDotsSpacingAndVisibleLimit) {
  auto control = std::make_shared<PageControl>();
  control->setNumberOfPages(20);
  control->setDotSize(6);
  control->setSelectedDotSize(8);
  control->setDotSpacing(10);
  // Each page takes a slot as wide as the larger, selected dot, with gaps between slots only: 20 *
  // 8 + 19 * 10 = 350 points. The limit of 10 brings it to 80 + 90 = 170, and no pages gives no
  // size at all, not even the minimum height.
  EXPECT_EQ(control->intrinsicContentSize(), (Size{20 * 8 + 19 * 10, PageControl::kMinimumHeight}));
  control->setNumberOfVisiblePages(10);
  EXPECT_EQ(control->intrinsicContentSize().width, 10 * 8 + 9 * 10);
  control->setNumberOfPages(0);
  EXPECT_EQ(control->intrinsicContentSize(), (Size{0, 0}));
}

TEST_P(WidgetsTest, PageControlDrawsPerDotColoursAndARingForTheSelectedDot) {
  auto control = std::make_shared<PageControl>(Rect(0, 0, 120, 37));
  auto dots = std::make_shared<BookingDots>();
  control->setNumberOfPages(4);
  control->setCurrentPage(1);
  control->setDotSize(6);
  control->setSelectedDotSize(8);
  control->setDotSpacing(10);
  control->setSelectedDotShape(PageControlDotShape::Ring);
  control->setSelectedDotLineWidth(2);
  control->setDotColor(kGray);
  control->setSelectedDotColor(kGreen);
  control->setDelegate(dots);
  control->setBackgroundColor(Color::white());
  screen->view()->addSubview(control);

  auto image = Renderer::render(*control, 4);
  keepWidgetForLooking(*image, "page-control-" + idiom());
  // Takes points in the control's coordinates and multiplies by 4, the scale passed to the render.
  // The two must change together.
  auto pixel = [&](Point p) { return image->pixelAt(int(p.x * 4), int(p.y * 4)); };
  const Rect d0 = *control->rectForDot(0), d1 = *control->rectForDot(1), d2 = *control->rectForDot(2);
  EXPECT_EQ(d1.minX() - d0.minX(), 8 + 10);
  EXPECT_TRUE(near(pixel(d0.center()), kGray));
  EXPECT_TRUE(near(pixel(d1.center()), Color::white()));            // a ring: hollow
  // One point in from the slot's edge is the middle of the 2-point stroke, away from its blended
  // edges.
  EXPECT_TRUE(near(pixel({d1.minX() + 1, d1.midY()}), kGreen));     // its 2-point stroke
  EXPECT_TRUE(near(pixel(d2.center()), kWidgetRed));                      // the delegate's colour
  EXPECT_TRUE(near(pixel({d0.minX() + 0.5, d0.minY() + 0.5}), Color::white()));  // 6 pt dot in an 8 pt slot
}

TEST_P(WidgetsTest, TappingAHalfOfThePageControlMovesOnePage) {
  auto control = std::make_shared<PageControl>(Rect(20, 100, 200, 37));
  control->setNumberOfPages(3);
  int changes = 0;
  control->addTarget(nullptr, [&](Control&) { ++changes; }, ControlEvent::ValueChanged);
  screen->view()->addSubview(control);
  // The control spans x 20 to 220, so its middle is 120: a tap at 200 goes forward and one at 30
  // goes back.
  Interaction::tapAt({200, 118});
  EXPECT_EQ(control->currentPage(), 1);
  Interaction::tapAt({200, 118});
  Interaction::tapAt({200, 118});  // already the last page: no change
  EXPECT_EQ(control->currentPage(), 2);
  EXPECT_EQ(changes, 2);
  Interaction::tapAt({30, 118});
  EXPECT_EQ(control->currentPage(), 1);
  EXPECT_EQ(changes, 3);
}

// ---- badge

TEST_P(WidgetsTest, BadgeSizesAroundItsValueAndKeepsItsCentre) {
  auto badge = std::make_shared<BadgeView>(Rect(90, 40, 20, 20));
  screen->view()->addSubview(badge);
  badge->setMinimumSize(20);
  badge->setPadding(2);
  badge->setBadgeValue(5);
  // The new frame is read only after a layout pass, since the badge takes its size in its layout
  // step.
  badge->layoutIfNeeded();
  EXPECT_EQ(badge->frame(), (Rect{90, 40, 20, 20}));  // one digit: a circle of the minimum size
  EXPECT_EQ(badge->layer()->cornerRadius(), 10);
  EXPECT_EQ(badge->valueLabel()->text(), "5");

  badge->setBadgeValue(12345);
  badge->layoutIfNeeded();
  // The text's width depends on the font, so the expected width comes from the label's own
  // measurement. The padding of 2 is added once in total, not once per side.
  const Size text = badge->valueLabel()->sizeThatFits({0, 0});
  EXPECT_DOUBLE_EQ(badge->frame().width(), text.width + 2);
  EXPECT_EQ(badge->frame().height(), 20);
  EXPECT_EQ(badge->center(), (Point{100, 50}));
  EXPECT_EQ(badge->intrinsicContentSize(), badge->frame().size);
  // The label sits in the middle of the pill.
  EXPECT_NEAR(badge->valueLabel()->frame().midX(), badge->bounds().midX(), 0.01);

  badge->setBadgeValue(0);
  EXPECT_FALSE(badge->isHidden());  // zero shows unless asked
  badge->setHidesWhenZero(true);
  EXPECT_TRUE(badge->isHidden());
  badge->setBadgeValue(3);
  EXPECT_FALSE(badge->isHidden());

  auto image = Renderer::render(*badge, 4);
  keepWidgetForLooking(*image, "badge-" + idiom());
  // Point (3, 10) is at mid-height near the left edge: inside the rounded shape but clear of the
  // digit in the middle.
  EXPECT_TRUE(near(image->pixelAt(4 * 3, 4 * 10), badge->badgeColor()));
  EXPECT_EQ(image->pixelAt(0, 0).alpha, 0);  // rounded off
}

class PlacedBadge : public BadgeView {
 protected:
  // A subclass places the badge on its superview's top-right corner instead.
  void layoutBadge() override {
    // The base step has to come first because it sizes the badge around its value; setting the
    // centre afterwards moves it without changing that size.
    BadgeView::layoutBadge();
    if (auto s = superview()) setCenter({s->bounds().width(), 0});
  }
};

TEST_P(WidgetsTest, ABadgeSubclassReplacesTheLayoutStep) {
  auto button = std::make_shared<View>(Rect(10, 10, 56, 56));
  screen->view()->addSubview(button);
  auto badge = std::make_shared<PlacedBadge>();
  button->addSubview(badge);
  badge->setPadding(2);
  badge->setBadgeValue(7);
  badge->layoutIfNeeded();
  // The button is 56 wide, so the centre lands on (56, 0) and a 20 by 20 badge starts at (56 - 10,
  // 0 - 10). The negative y shows that the badge may stick out of its superview.
  EXPECT_EQ(badge->frame(), (Rect{46, -10, 20, 20}));
}

// ---- segmented slider switch

class SliderSwitchTest : public WidgetsTest {
 protected:
  // The base set-up must run first, since it creates the screen that the control is added to at
  // the end.
  void SetUp() override {
    WidgetsTest::SetUp();
    control = std::make_shared<SegmentedSliderSwitch>(std::vector<std::string>{"Verify", "Redeem"},
                                                      Rect(20, 100, 200, 40));
    control->setCornerRadius(20);
    control->setBackgroundColor(Color::white(0.93, 1));
    control->layer()->setBorderColor(kGreen);
    control->layer()->setBorderWidth(1);
    control->setSliderColor(kGreen);
    // Records each reported index in order, so the tests can check both how often the handler ran
    // and with what.
    control->setPressedHandler([this](int index) { pressed.push_back(index); });
    control->addTarget(nullptr, [this](Control&) { ++changes; }, ControlEvent::ValueChanged);
    screen->view()->addSubview(control);
  }
  std::shared_ptr<SegmentedSliderSwitch> control;
  std::vector<int> pressed;
  int changes = 0;
};

TEST_P(SliderSwitchTest, TappingASegmentSlidesTheKnobThereAndTellsOnce) {
  // Two segments share 200 points, 100 each, and the knob keeps 3 points clear on every side: 94
  // by 34 at x 3, or at x 103 for the second segment.
  EXPECT_EQ(control->knobFrame(), (Rect{3, 3, 94, 34}));
  // Window x 170 is 150 inside the control, in the second segment. The selection and both
  // callbacks are already in place while the knob is still sliding.
  EXPECT_TRUE(Interaction::tapAt({170, 120}));
  EXPECT_EQ(control->selectedIndex(), 1);
  EXPECT_THAT(pressed, ::testing::ElementsAre(1));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(control->isSliding());
  advance(0.1);
  EXPECT_GT(control->knobFrame().minX(), 3);
  EXPECT_LT(control->knobFrame().minX(), 103);
  // Together with the earlier 0.1 this makes 0.3 seconds, by which time the slide has ended.
  advance(0.2);
  EXPECT_FALSE(control->isSliding());
  EXPECT_EQ(control->knobFrame().minX(), 103);

  // Selected in code without a press: nobody is told; out of range: nothing happens.
  control->forceSelectedIndex(0, false);
  EXPECT_EQ(control->knobFrame().minX(), 3);
  control->selectIndex(5, false);
  EXPECT_EQ(control->selectedIndex(), 0);
  EXPECT_THAT(pressed, ::testing::ElementsAre(1));
  control->selectIndex(0, false);  // a press on the selected segment still tells
  EXPECT_THAT(pressed, ::testing::ElementsAre(1, 0));

  // The tap would pick segment 1 on an enabled control, so index 0 staying selected shows that it
  // was ignored.
  control->setEnabled(false);
  Interaction::tapAt({170, 120});
  EXPECT_EQ(control->selectedIndex(), 0);
}

TEST_P(SliderSwitchTest, DraggingTheKnobSettlesOnTheNearestSegment) {
  // The knob's centre moves from 50 to 110, past the middle at 100, so it settles on the second
  // segment.
  EXPECT_TRUE(Interaction::pan(control, {60, 0}));  // past the middle
  advance(0.3);
  EXPECT_EQ(control->selectedIndex(), 1);
  EXPECT_EQ(control->knobFrame().minX(), 103);
  // From 150 the centre goes back to 110, still on the second segment's side.
  Interaction::pan(control, {-40, 0});  // not far enough back
  advance(0.3);
  EXPECT_EQ(control->selectedIndex(), 1);
  Interaction::pan(control, {-500, 0});  // held at the track's end
  advance(0.3);
  EXPECT_EQ(control->selectedIndex(), 0);
  EXPECT_EQ(control->knobFrame().minX(), 3);
  // The middle drag ended where it began and was still reported, hence the second 1.
  EXPECT_THAT(pressed, ::testing::ElementsAre(1, 1, 0));
}

TEST_P(SliderSwitchTest, KnobAndTitlesDrawInTheirOwnLooks) {
  control->setLabelTextColorInsideSlider(Color::white());
  control->setLabelTextColorOutsideSlider(Color::darkGray());
  control->forceSelectedIndex(1, false);
  Renderer::Report report;
  auto image = Renderer::render(*control, 2, &report);
  keepWidgetForLooking(*image, "slider-switch-" + idiom());
  // With segment 1 selected the knob starts at x 103, so 106 is just inside its left end. Point 5
  // is then bare track, beyond the 1-point border.
  EXPECT_TRUE(near(image->pixelAt(2 * 106, 2 * 20), kGreen));           // the knob, left end
  EXPECT_TRUE(near(image->pixelAt(2 * 5, 2 * 20), Color::white(0.93, 1)));  // the track
  // Every title is drawn in the outside look; the knob's title again on top in the inside look.
  std::vector<std::pair<std::string, Color>> runs;
  // The report lists text in drawing order, which is what shows that the inside look goes on top.
  for (const auto& run : report.texts) runs.emplace_back(run.text, run.color);
  EXPECT_THAT(runs, ::testing::ElementsAre(::testing::Pair("Verify", Color::darkGray()),
                                           ::testing::Pair("Redeem", Color::darkGray()),
                                           ::testing::Pair("Redeem", Color::white())));
}

INSTANTIATE_TEST_SUITE_P(Idioms, WidgetsTest,
                         ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad), idiomName);
// The derived fixture is a test suite of its own, so it needs its own instantiation; the one for
// WidgetsTest does not cover it.
INSTANTIATE_TEST_SUITE_P(Idioms, SliderSwitchTest,
                         ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad), idiomName);

}  // namespace
}  // namespace ui::testing
