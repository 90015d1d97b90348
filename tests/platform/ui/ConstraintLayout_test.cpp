// The constraint solver as screens use it: the faults a propagate-and-nudge solver had, the
// visual formats of review rows, deal cards, booking cards and their neighbours, intrinsic
// sizes with hugging and compression resistance, and changes re-solved in place.
#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

using A = LayoutAttribute;
constexpr auto kEq = LayoutRelation::Equal;
constexpr auto kGe = LayoutRelation::GreaterThanOrEqual;

// A view with a fixed content size, so that expectations do not depend on fonts.
class Content : public View {
 public:
  explicit Content(Size size) : content_(size) {}
  Size intrinsicContentSize() const override { return content_; }
  // Storing the new size is not enough: the invalidation is what tells the layout that its
  // constraints on the content size are out of date.
  void setContent(Size s) {
    content_ = s;
    invalidateIntrinsicContentSize();
  }

 private:
  Size content_;
};

// Turning the autoresizing translation off leaves the view's place to the test's own constraints;
// otherwise its zero starting frame would be turned into constraints as well and fight them. The
// helpers below do the same.
std::shared_ptr<Content> content(const std::shared_ptr<View>& parent, Size size) {
  auto v = std::make_shared<Content>(size);
  v->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent->addSubview(v);
  return v;
}

// A view without a content size of its own, so its width and height have to come from constraints.
std::shared_ptr<View> plain(const std::shared_ptr<View>& parent) {
  auto v = std::make_shared<View>();
  v->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent->addSubview(v);
  return v;
}

// One line by default. Passing 0 lines lets the text wrap, and the height then depends on the
// width the label gets.
std::shared_ptr<Label> label(const std::shared_ptr<View>& parent, const std::string& text, int lines = 1) {
  auto l = std::make_shared<Label>();
  l->setText(text);
  l->setNumberOfLines(lines);
  l->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent->addSubview(l);
  return l;
}

using Views = std::map<std::string, std::shared_ptr<View>>;
using Metrics = std::map<std::string, double>;

void addFormat(const std::shared_ptr<View>& host, const std::string& format, const Views& views,
               const Metrics& metrics = {}, unsigned options = 0) {
  auto cs = LayoutConstraint::constraintsWithVisualFormat(format, options, metrics, views);
  // A fatal assertion in a helper leaves only the helper: the test goes on without these
  // constraints, and the failure message names the format that gave none.
  ASSERT_FALSE(cs.empty()) << format;
  host->addConstraints(cs);
}

const std::string kLongText =
    "Alexandrina Konstantinopoulou-Vanderbilt left a very long name on this review indeed";

class ConstraintLayoutTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The sink captures this fixture, so TearDown has to reset it before the object goes away; a
    // later log line would otherwise write into a destroyed vector. Tests read the collected lines
    // to see whether a conflict was reported.
    foundation::Log::setSink([this](foundation::LogLevel, const std::string& line) { log.push_back(line); });
  }
  void TearDown() override {
    foundation::Log::resetSink();
    UiTest::TearDown();
  }
  std::vector<std::string> log;
};

// --- the faults of the old solver, one by one

TEST_F(ConstraintLayoutTest, AGreaterOrEqualGapCompressesALongLabelInsteadOfPushingTheLastViewOut) {
  auto row = std::make_shared<View>(Rect(0, 0, 320, 60));
  auto thumb = content(row, {20, 20});
  auto name = label(row, kLongText);
  auto actions = std::make_shared<Button>();
  actions->setTranslatesAutoresizingMaskIntoConstraints(false);
  row->addSubview(actions);
  // The thumb's width and the button's size are required, so the label is the only view in the row
  // that can give way horizontally.
  row->addConstraint(LayoutConstraint::make(thumb, A::Width, kEq, 20));
  row->addConstraint(LayoutConstraint::make(actions, A::Width, kEq, 44));
  row->addConstraint(LayoutConstraint::make(actions, A::Height, kEq, 44));
  // The thumb is the only view with a vertical position. Its centre, 8 + 10 = 18, becomes the
  // centre of the whole row through the alignment option of the format.
  row->addConstraint(LayoutConstraint::make(thumb, A::Top, kEq, row, A::Top, 1, 8));
  addFormat(row, "H:|-(24)-[view1]-(8)-[view2]-(>=12)-[view3]-(12)-|",
            {{"view1", thumb}, {"view2", name}, {"view3", actions}}, {}, LayoutFormat::AlignAllCenterY);
  row->layoutIfNeeded();
  EXPECT_EQ(thumb->frame(), (Rect{24, 8, 20, 20}));
  // Counted from the trailing edge: 320 - 12 - 44 = 264. The button is 44 high around the centre
  // line at 18, which puts its top at -4, above the row.
  EXPECT_EQ(actions->frame(), (Rect{264, -4, 44, 44}));
  EXPECT_EQ(name->frame().x(), 52);
  // The label starts at 24 + 20 + 8 = 52 and must end by 264 - 12 = 252.
  EXPECT_EQ(name->frame().width(), 200);  // as wide as the required gap of 12 lets it be
  EXPECT_EQ(name->frame().midY(), 18);
}

TEST_F(ConstraintLayoutTest, WhatFollowsAnInequalityMovesWithIt) {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 400));
  auto a = label(root, "Short");
  auto b = content(root, {100, 20});
  LayoutConstraint::activate({
      LayoutConstraint::make(a, A::Top, kEq, root, A::Top, 1, 0),
      LayoutConstraint::make(a, A::Leading, kEq, root, A::Leading, 1, 0),
      LayoutConstraint::make(a, A::Height, kGe, 50),
      LayoutConstraint::make(b, A::Top, kEq, a, A::Bottom, 1, 8),
      LayoutConstraint::make(b, A::Leading, kEq, root, A::Leading, 1, 0),
  });
  root->layoutIfNeeded();
  // One line of text is lower than 50, so the inequality decides the height, and hugging keeps the
  // label from growing past it. The view below then starts at 50 + 8 = 58, not under the text's
  // own height.
  EXPECT_EQ(a->frame().height(), 50);
  EXPECT_EQ(b->frame(), (Rect{0, 58, 100, 20}));
}

TEST_F(ConstraintLayoutTest, InequalitiesToTheContainerBindAndAPreferredWidthGivesWay) {
  auto root = std::make_shared<View>(Rect(0, 0, 280, 100));
  auto b = plain(root);
  addFormat(root, "H:|-(>=20)-[b]-(>=20)-|", {{"b", b}});
  auto width = LayoutConstraint::make(b, A::Width, kEq, 300);
  // At required priority the width would conflict with the margins, since 20 + 300 + 20 = 340 does
  // not fit into 280. At 750 it comes as close as it can, which is 240.
  width->setPriority(750);
  LayoutConstraint::activate({
      width,
      LayoutConstraint::make(b, A::CenterX, kEq, root, A::CenterX, 1, 0),
      LayoutConstraint::make(b, A::Top, kEq, root, A::Top, 1, 0),
      LayoutConstraint::make(b, A::Height, kEq, 40),
  });
  root->layoutIfNeeded();
  EXPECT_EQ(b->frame(), (Rect{20, 0, 240, 40}));
  // With room, the preferred width holds.
  root->setFrame({0, 0, 400, 100});
  root->layoutIfNeeded();
  // The margins now allow up to 360, so the full 300 fits, centred at (400 - 300) / 2 = 50.
  EXPECT_EQ(b->frame(), (Rect{50, 0, 300, 40}));
}

TEST_F(ConstraintLayoutTest, ConflictingRequiredConstraintsAreLoggedByIdentifierNeverByText) {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 100));
  root->setAccessibilityIdentifier("reviewRow");
  auto name = label(root, "Ada Lovelace");
  name->setAccessibilityIdentifier("customerName");
  // The two margins of 20 already fix the width at 280, so a required width of 100 cannot hold
  // along with them. It stands after both margins in the activation list, and the later constraint
  // is the one that gives way.
  auto width = LayoutConstraint::make(name, A::Width, kEq, 100);
  width->setIdentifier("nameWidth");
  LayoutConstraint::activate({
      LayoutConstraint::make(name, A::Leading, kEq, root, A::Leading, 1, 20),
      LayoutConstraint::make(root, A::Trailing, kEq, name, A::Trailing, 1, 20),
      width,
      LayoutConstraint::make(name, A::Top, kEq, root, A::Top, 1, 0),
  });
  root->layoutIfNeeded();
  EXPECT_EQ(name->frame().x(), 20);
  EXPECT_EQ(name->frame().width(), 280);
  // One line for the conflict, naming the constraint and the views by identifier, class and
  // address. The label's text may be a customer's name, so it must not reach the log.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], ::testing::HasSubstr("nameWidth"));
  EXPECT_THAT(log[0], ::testing::HasSubstr("\"customerName\""));
  EXPECT_THAT(log[0], ::testing::HasSubstr("ui::Label:0x"));
  EXPECT_THAT(log[0], ::testing::HasSubstr("\"reviewRow\""));
  EXPECT_THAT(log[0], ::testing::Not(::testing::HasSubstr("Ada")));
  // Reported once, not on every pass; once the conflict is gone the constraint holds.
  root->setNeedsLayout();
  root->layoutIfNeeded();
  EXPECT_EQ(log.size(), 1u);
  // 20 + 280 + 20 fills the 320 exactly, so the constraint that was dropped agrees with the
  // margins and is satisfied again.
  width->setConstant(280);
  root->layoutIfNeeded();
  EXPECT_EQ(name->frame().width(), 280);
  // At 400 the margins ask for 360 while the width still asks for 280. As the earlier conflict had
  // been resolved in between, this one counts as new and is logged.
  root->setFrame({0, 0, 400, 100});
  root->layoutIfNeeded();
  // A new conflict: the later constraint gives way again, and that is reported again.
  EXPECT_EQ(name->frame().width(), 360);
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(ConstraintLayoutTest, ALabelInACellsContentViewPinnedToTheCell) {
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
  cell->setFrame({0, 0, 320, 60});
  auto text = label(cell->contentView(), "Pinned to the cell");
  // The constraints name the cell, not the content view that holds the label, so the solve has to
  // reach across one level of the hierarchy. The width is 320 - 15 - 15 = 290. Nothing pins the
  // bottom, so the height is the label's own.
  cell->addConstraints({
      LayoutConstraint::make(text, A::Leading, kEq, cell, A::Leading, 1, 15),
      LayoutConstraint::make(cell, A::Trailing, kEq, text, A::Trailing, 1, 15),
      LayoutConstraint::make(text, A::Top, kEq, cell, A::Top, 1, 10),
  });
  cell->layoutIfNeeded();
  EXPECT_EQ(text->frame(), (Rect{15, 10, 290, text->intrinsicContentSize().height}));
}

// --- visual formats of the screens, as a table

struct FormatCase {
  const char* name;
  Size container;
  std::vector<std::pair<std::string, Size>> views;  // content sizes
  // Each format comes with its alignment options. They apply to that format alone.
  std::vector<std::pair<std::string, unsigned>> formats;
  Metrics metrics;
  // Need not list every view, but each name here must also stand in views: the test looks it up
  // with operator[], which would add a null pointer for an unknown name.
  std::map<std::string, Rect> expected;
  // Priorities for single views, by name; views left out keep their defaults. The empty
  // initializers let a case end before these fields.
  std::map<std::string, float> horizontalHugging = {};
  std::map<std::string, float> horizontalCompression = {};
};

// GoogleTest finds this overload by its name and prints the case's name with it, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

// Joins the existing fixture, with its log sink, to a test parameter; WithParamInterface is the
// GoogleTest base for adding parameters to a fixture that already derives from Test.
class VisualFormats : public ConstraintLayoutTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(VisualFormats, PlaceEveryView) {
  const FormatCase& c = GetParam();
  auto root = std::make_shared<View>(Rect({0, 0}, c.container));
  Views views;
  // A vector keeps the views in the order of the case, so they become subviews in that order; a
  // map would sort them by name.
  for (const auto& [name, size] : c.views) {
    auto v = content(root, size);
    if (auto it = c.horizontalHugging.find(name); it != c.horizontalHugging.end()) {
      v->setContentHuggingPriority(it->second, LayoutConstraintAxis::Horizontal);
    }
    if (auto it = c.horizontalCompression.find(name); it != c.horizontalCompression.end()) {
      v->setContentCompressionResistancePriority(it->second, LayoutConstraintAxis::Horizontal);
    }
    views[name] = v;
  }
  for (const auto& [format, options] : c.formats) addFormat(root, format, views, c.metrics, options);
  root->layoutIfNeeded();
  for (const auto& [name, frame] : c.expected) EXPECT_EQ(views[name]->frame(), frame) << name;
  // The message is evaluated only when the check fails, that is when the log has at least one
  // line, so front() is not called on an empty vector.
  EXPECT_TRUE(log.empty()) << log.front();
}

// With a horizontal format this puts the other views on the centre line of the one that is pinned
// vertically. In the review headers view1 is 20 high at y 24, so the centre is 34: a text 17 high
// starts at 25.5 and a button 30 high at 19.
const unsigned kCenterY = LayoutFormat::AlignAllCenterY;
// The same for a vertical format. In the popover view2 runs from 20 to 180, so the centre is 100
// and the buttons, 120 wide, start at 40.
const unsigned kCenterX = LayoutFormat::AlignAllCenterX;

// A bare "-" at the container's edge stands for a margin of 20, so a date from 52 to the edge is
// 320 - 20 - 52 = 248 wide. Rows with a button are counted from the trailing end: with a long name
// the button starts at 320 - 12 - 30 = 278, the date ends at 266 and starts at 186, and the name
// gets 186 - 52 = 134, because its resistance of 749 is the lowest. The last argument turns case
// names into test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Screens, VisualFormats,
    ::testing::Values(
        // Review header: thumb, date; the date takes the rest of the row.
        FormatCase{"ReviewHeaderDateOnly", {320, 80}, {{"view1", {20, 20}}, {"view2", {80, 17}}},
                   {{"H:|-(24)-[view1]-(8)-[view2]-|", kCenterY}, {"V:|-(24)-[view1]", 0}}, {},
                   {{"view1", {24, 24, 20, 20}}, {"view2", {52, 25.5, 248, 17}}}},
        // ... with the actions button, which keeps its place at the trailing edge.
        FormatCase{"ReviewHeaderDateAndActions", {320, 80},
                   {{"view1", {20, 20}}, {"view2", {80, 17}}, {"view3", {30, 30}}},
                   {{"H:|-(24)-[view1]-(8)-[view2]-(>=12)-[view3]-(12)-|", kCenterY}, {"V:|-(24)-[view1]", 0}}, {},
                   {{"view1", {24, 24, 20, 20}}, {"view2", {52, 25.5, 80, 17}}, {"view3", {278, 19, 30, 30}}}},
        // ... a long date gives way before the button does.
        FormatCase{"ReviewHeaderLongDateAndActions", {320, 80},
                   {{"view1", {20, 20}}, {"view2", {400, 17}}, {"view3", {30, 30}}},
                   {{"H:|-(24)-[view1]-(8)-[view2]-(>=12)-[view3]-(12)-|", kCenterY}, {"V:|-(24)-[view1]", 0}}, {},
                   {{"view2", {52, 25.5, 214, 17}}, {"view3", {278, 19, 30, 30}}}, {}, {{"view2", 749}}},
        // Name and date touch; the date (lower hugging) takes the rest.
        FormatCase{"ReviewHeaderNameAndDate", {320, 80},
                   {{"view1", {20, 20}}, {"view2", {60, 17}}, {"view3", {80, 17}}},
                   {{"H:|-(24)-[view1]-(8)-[view2]-(0)-[view3]-|", kCenterY}, {"V:|-(24)-[view1]", 0}}, {},
                   {{"view2", {52, 25.5, 60, 17}}, {"view3", {112, 25.5, 188, 17}}}, {{"view2", 251}}},
        FormatCase{"ReviewHeaderLongNameDateAndActions", {320, 80},
                   {{"view1", {20, 20}}, {"view2", {400, 17}}, {"view3", {80, 17}}, {"view4", {30, 30}}},
                   {{"H:|-(24)-[view1]-(8)-[view2]-(0)-[view3]-(>=12)-[view4]-(12)-|", kCenterY},
                    {"V:|-(24)-[view1]", 0}},
                   {},
                   {{"view2", {52, 25.5, 134, 17}}, {"view3", {186, 25.5, 80, 17}}, {"view4", {278, 19, 30, 30}}},
                   {},
                   {{"view2", 749}}},
        // Review block, vertical rules (list: pinned at both ends; reply screen: open bottom).
        FormatCase{"ReviewBlockList", {320, 139}, {{"view1", {100, 17}}, {"view2", {200, 60}}},
                   {{"V:|-(24)-[view1]-(14)-[view2]-(24)-|", 0}, {"H:|-(24)-[view1]", 0}, {"H:|-(24)-[view2]", 0}},
                   {},
                   {{"view1", {24, 24, 100, 17}}, {"view2", {24, 55, 200, 60}}}},
        FormatCase{"ReviewBlockListWithOptionTitle", {320, 173},
                   {{"view1", {100, 17}}, {"view2", {150, 20}}, {"view3", {200, 60}}},
                   {{"V:|-(24)-[view1]-(14)-[view2]-(14@999)-[view3]-(24)-|", 0},
                    {"H:|-(24)-[view1]", 0},
                    {"H:|-(24)-[view2]", 0},
                    {"H:|-(24)-[view3]", 0}},
                   {},
                   {{"view2", {24, 55, 150, 20}}, {"view3", {24, 89, 200, 60}}}},
        FormatCase{"ReviewBlockReplyScreen", {320, 400},
                   {{"view1", {100, 17}}, {"view2", {150, 20}}, {"view3", {200, 60}}},
                   {{"V:|-(14)-[view1]-(14)-[view2]-(14@999)-[view3]", 0},
                    {"H:|-(24)-[view1]", 0},
                    {"H:|-(24)-[view2]", 0},
                    {"H:|-(24)-[view3]", 0}},
                   {},
                   {{"view1", {24, 14, 100, 17}}, {"view2", {24, 45, 150, 20}}, {"view3", {24, 79, 200, 60}}}},
        FormatCase{"ReplyBlockWithPrivateMark", {320, 162},
                   {{"view1", {100, 17}}, {"view2", {200, 60}}, {"view3", {90, 15}}},
                   {{"V:|-(24)-[view1]-(14)-[view2]-(8)-[view3]-(24)-|", 0},
                    {"H:|-(24)-[view1]", 0},
                    {"H:|-(24)-[view2]-(24)-|", 0},
                    {"H:|-(24)-[view3]", 0}},
                   {},
                   {{"view2", {24, 55, 272, 60}}, {"view3", {24, 123, 90, 15}}}},
        // Review cell: the blocks stacked over a bottom space.
        FormatCase{"ReviewCellStack", {320, 230}, {{"view1", {320, 120}}, {"view2", {320, 100}}},
                   {{"V:|-(0)-[view1]-(0)-[view2]-(bottomSpace)-|", 0}, {"H:|[view1]|", 0}, {"H:|[view2]|", 0}},
                   {{"bottomSpace", 10}},
                   {{"view1", {0, 0, 320, 120}}, {"view2", {0, 120, 320, 100}}}},
        // Actions popover: buttons and divider between spacings.
        FormatCase{"ActionsPopover", {200, 161}, {{"view1", {120, 40}}, {"view2", {120, 1}}, {"view3", {120, 40}}},
                   {{"V:|-(spacingV)-[view1]-(spacingV)-[view2]-(spacingV)-[view3]-(spacingV)-|", kCenterX},
                    {"H:|-[view2]-|", 0}},
                   {{"spacingV", 20}},
                   {{"view1", {40, 20, 120, 40}}, {"view2", {20, 80, 160, 1}}, {"view3", {40, 101, 120, 40}}}},
        // Reply screen: the scroll view under its spacings with a fixed height.
        FormatCase{"ReplyScreenScrollView", {320, 500}, {{"scrollView", {-1, -1}}},
                   {{"V:|-(vSpacing)-[scrollView(height)]", 0}, {"H:|-(hSpacing)-[scrollView]-(hSpacing)-|", 0}},
                   {{"vSpacing", 16}, {"hSpacing", 16}, {"height", 200}},
                   {{"scrollView", {16, 16, 288, 200}}}},
        // Impact report platform views: one with standard margins, two and three spread at 750.
        FormatCase{"PlatformViewsOne", {320, 60}, {{"view", {80, 40}}}, {{"H:|-[view]-|", 0}, {"V:|[view]", 0}}, {},
                   {{"view", {20, 0, 280, 40}}}},
        FormatCase{"PlatformViewsTwo", {320, 60}, {{"view1", {80, 40}}, {"view2", {90, 40}}},
                   {{"H:|-(spacing@750)-[view1]-(spacing@750)-[view2]-(spacing@750)-|", kCenterY}, {"V:|[view1]", 0}},
                   {{"spacing", 50}},
                   {{"view1", {50, 0, 80, 40}}, {"view2", {180, 0, 90, 40}}}},
        FormatCase{"PlatformViewsThree", {320, 60},
                   {{"view1", {60, 40}}, {"view2", {60, 40}}, {"view3", {60, 40}}},
                   {{"H:|-(spacing@750)-[view1]-(spacing@750)-[view2]-(spacing@750)-[view3]-(spacing@750)-|", kCenterY},
                    {"V:|[view1]", 0}},
                   {{"spacing", 35}},
                   {{"view1", {35, 0, 60, 40}}, {"view2", {130, 0, 60, 40}}, {"view3", {225, 0, 60, 40}}}},
        // Loading indicator in a tile's corner.
        FormatCase{"TileIndicator", {300, 100}, {{"indicator", {20, 20}}},
                   {{"V:|-8-[indicator]", 0}, {"H:[indicator]-8-|", 0}}, {}, {{"indicator", {272, 8, 20, 20}}}},
        // Deal card, five-stars and list views: a content view on all four edges.
        FormatCase{"DealCardContentView", {300, 180}, {{"view", {10, 10}}},
                   {{"H:|[view]|", kCenterX}, {"V:|[view]|", 0}}, {}, {{"view", {0, 0, 300, 180}}}}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// A booking card: round decline and accept buttons at 68 from the edges, which shrink to half
// and move beside the result text (constants changed on a laid-out card).
TEST_F(ConstraintLayoutTest, BookingCardButtonsFollowTheirConstants) {
  auto card = std::make_shared<View>(Rect(0, 0, 320, 200));
  auto contentView = plain(card);
  addFormat(card, "H:|[view]|", {{"view", contentView}});
  addFormat(card, "V:|[view]|", {{"view", contentView}});
  auto decline = plain(contentView);
  auto accept = plain(contentView);
  auto result = content(contentView, {90, 20});
  // The four constraints that change later, or mirror one that does, are kept in variables; the
  // rest can be made inside the list.
  auto declineLeading = LayoutConstraint::make(decline, A::Leading, kEq, contentView, A::Leading, 1, 68);
  auto declineHeight = LayoutConstraint::make(decline, A::Height, kEq, 78);
  auto acceptTrailing = LayoutConstraint::make(contentView, A::Trailing, kEq, accept, A::Trailing, 1, 68);
  auto acceptHeight = LayoutConstraint::make(accept, A::Height, kEq, 78);
  // Each width is tied to its own height, so changing the one height constant keeps the button
  // square.
  LayoutConstraint::activate({
      declineLeading, declineHeight, acceptTrailing, acceptHeight,
      LayoutConstraint::make(decline, A::Width, kEq, decline, A::Height, 1, 0),
      LayoutConstraint::make(accept, A::Width, kEq, accept, A::Height, 1, 0),
      LayoutConstraint::make(decline, A::CenterY, kEq, contentView, A::CenterY, 1, 0),
      LayoutConstraint::make(accept, A::CenterY, kEq, contentView, A::CenterY, 1, 0),
      LayoutConstraint::make(result, A::Leading, kEq, contentView, A::Leading, 1, 20),
      LayoutConstraint::make(result, A::CenterY, kEq, contentView, A::CenterY, 1, 0),
  });
  card->layoutIfNeeded();
  EXPECT_EQ(contentView->frame(), (Rect{0, 0, 320, 200}));
  // Centred down the card: 100 - 39 = 61. The accept button is counted from the other side, 320 -
  // 68 - 78 = 174 across.
  EXPECT_EQ(decline->frame(), (Rect{68, 61, 78, 78}));
  EXPECT_EQ(accept->frame(), (Rect{174, 61, 78, 78}));
  // Declined: the button halves and moves just after the result text.
  declineHeight->setConstant(39);
  // Reads the frame of the last layout, so it needs the layout pass above. The text ends at 20 +
  // 90 = 110, and 110 + 5 + 19.5 = 134.5.
  declineLeading->setConstant(result->frame().maxX() + 5 + 39 / 2.0);
  card->layoutIfNeeded();
  EXPECT_EQ(decline->frame(), (Rect{134.5, 80.5, 39, 39}));
  // Back to rest, and a narrower card.
  declineHeight->setConstant(78);
  declineLeading->setConstant(68);
  // Constants and frame change together before a single pass. Only the accept button hangs on the
  // trailing edge, so it alone moves: 300 - 68 - 78 = 154.
  card->setFrame({0, 0, 300, 200});
  card->layoutIfNeeded();
  EXPECT_EQ(decline->frame(), (Rect{68, 61, 78, 78}));
  EXPECT_EQ(accept->frame(), (Rect{154, 61, 78, 78}));
}

// A screen that sets a constant in its own layoutSubviews, after its solve placed a box whose
// content that constant moves: the box solves again in the same pass.
TEST_F(ConstraintLayoutTest, AConstantSetDuringLayoutIsSolvedInTheSamePass) {
  class Screen : public View {
   public:
    using View::View;
    void layoutSubviews() override {
      // The pointer is empty until the test has built the constraint, hence the check. A quarter
      // of the width is 80 at 320 and 100 at 400.
      if (inset) inset->setConstant(bounds().width() / 4);
    }
    std::shared_ptr<LayoutConstraint> inset;
  };
  auto screen = std::make_shared<Screen>(Rect(0, 0, 320, 100));
  auto box = plain(screen);
  addFormat(screen, "H:|[box]|", {{"box", box}});
  addFormat(screen, "V:|[box]|", {{"box", box}});
  auto dot = content(box, {10, 10});
  screen->inset = LayoutConstraint::make(dot, A::Leading, kEq, box, A::Leading, 1, 0);
  // The constraint is held by the box, while the screen only changes its constant. The screen's
  // own solve therefore does not cover it, and the box has to be solved after the screen's
  // layoutSubviews.
  box->addConstraints({screen->inset, LayoutConstraint::make(dot, A::Top, kEq, box, A::Top, 1, 0)});
  screen->layoutIfNeeded();
  EXPECT_EQ(dot->frame(), (Rect{80, 0, 10, 10}));
  screen->setFrame({0, 0, 400, 100});
  screen->layoutIfNeeded();
  // An offset still at 80 here would mean that the constant was applied one pass late.
  EXPECT_EQ(dot->frame(), (Rect{100, 0, 10, 10}));
}

// Changes re-solved in place give what a solver built afresh gives.
TEST_F(ConstraintLayoutTest, IncrementalChangesMatchAFreshSolve) {
  struct Row {
    std::shared_ptr<View> root;
    std::shared_ptr<Content> v1, v2, v3;
    std::vector<std::shared_ptr<LayoutConstraint>> gaps;  // leading, middle, at least, trailing
    std::shared_ptr<LayoutConstraint> top;
  };
  // Builds a complete row from plain values and lays it out once. The first row, which then lives
  // through all the changes, and the fresh one of each step both come from here, so they can
  // differ only by their history.
  auto build = [](double width, const std::vector<double>& gaps, double top, Size c2) {
    Row r;
    r.root = std::make_shared<View>(Rect(0, 0, width, 100));
    r.v1 = content(r.root, {20, 20});
    r.v2 = content(r.root, c2);
    r.v3 = content(r.root, {30, 30});
    // One below the default resistance of 750, so the middle view is the one that shrinks when the
    // row is too narrow. Without a single loser, two correct solves could share out the loss
    // differently.
    r.v2->setContentCompressionResistancePriority(749, LayoutConstraintAxis::Horizontal);
    // The order matches the vector of constants: gaps[i] is the constant of constraint i, and the
    // loop changes both under the same index.
    r.gaps = {
        LayoutConstraint::make(r.v1, A::Leading, kEq, r.root, A::Leading, 1, gaps[0]),
        LayoutConstraint::make(r.v2, A::Leading, kEq, r.v1, A::Trailing, 1, gaps[1]),
        LayoutConstraint::make(r.v3, A::Leading, kGe, r.v2, A::Trailing, 1, gaps[2]),
        LayoutConstraint::make(r.root, A::Trailing, kEq, r.v3, A::Trailing, 1, gaps[3]),
    };
    r.top = LayoutConstraint::make(r.v1, A::Top, kEq, r.root, A::Top, 1, top);
    LayoutConstraint::activate(r.gaps);
    LayoutConstraint::activate({
        r.top,
        LayoutConstraint::make(r.v2, A::CenterY, kEq, r.v1, A::CenterY, 1, 0),
        LayoutConstraint::make(r.v3, A::CenterY, kEq, r.v1, A::CenterY, 1, 0),
    });
    r.root->layoutIfNeeded();
    return r;
  };
  // These values mirror the state of the live row. Each change below goes both here and into the
  // live row, since the fresh row is built from them.
  double width = 320, top = 10;
  std::vector<double> gaps{24, 8, 12, 12};
  Size c2{80, 17};
  Row live = build(width, gaps, top, c2);
  unsigned seed = 7;
  // A linear congruential generator with a fixed seed, so each run makes the same changes and a
  // failing step can be repeated. Unsigned overflow wraps by definition. The result uses the upper
  // bits, as the low ones of such a generator repeat quickly, and lies between 0 and n - 1.
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
  };
  for (int step = 0; step < 60; ++step) {
    switch (next(4)) {
      case 0: {
        const auto i = static_cast<std::size_t>(next(4));
        gaps[i] = next(40);
        live.gaps[i]->setConstant(gaps[i]);
        break;
      }
      case 1:
        // Widths from 200 to 399. Along with contents from 20 to 419 wide, some steps leave spare
        // room and others force the middle view to shrink.
        width = 200 + next(200);
        live.root->setFrame({0, 0, width, 100});
        break;
      case 2:
        top = next(30);
        live.top->setConstant(top);
        break;
      default:
        c2 = {static_cast<double>(20 + next(400)), 17};
        live.v2->setContent(c2);
        break;
    }
    live.root->layoutIfNeeded();
    // Made anew at each step, so an error the live solver picks up shows at the step that caused
    // it, and the number in the message tells which.
    const Row fresh = build(width, gaps, top, c2);
    EXPECT_EQ(live.v1->frame(), fresh.v1->frame()) << step;
    EXPECT_EQ(live.v2->frame(), fresh.v2->frame()) << step;
    EXPECT_EQ(live.v3->frame(), fresh.v3->frame()) << step;
  }
  EXPECT_TRUE(log.empty());
}

// The reply screen: a review in a scroll view of capped height. Pinned from inside, the scroll
// view's edges are its content's: the review keeps its height and the content size follows it.
TEST_F(ConstraintLayoutTest, ConstraintsFromInsideAScrollViewSizeItsContent) {
  auto contentView = std::make_shared<View>(Rect(0, 0, 320, 568));
  auto scrollView = std::make_shared<ScrollView>();
  scrollView->setTranslatesAutoresizingMaskIntoConstraints(false);
  contentView->addSubview(scrollView);
  // Higher than the 300 the scroll view gets, so a solve that squeezed the content into the
  // visible height would show.
  auto feedbackView = content(scrollView, {100, 500});
  const Views views{{"scrollView", scrollView}, {"feedbackView", feedbackView}};
  addFormat(scrollView, "V:|[feedbackView]|", views);
  // Pinning both sides to the content edges gives no width, as the content is as wide as what it
  // holds. The explicit 288 sets it, in place of the view's own 100, and equals the visible width
  // of 320 - 16 - 16.
  addFormat(scrollView, "H:|[feedbackView(width)]|", views, {{"width", 288}});
  const Metrics metrics{{"vSpacing", 16}, {"hSpacing", 16}, {"height", 300}};
  // Seen from outside, the scroll view is placed like an ordinary view: these constraints set its
  // frame and do not touch the content size.
  addFormat(contentView, "V:|-(vSpacing)-[scrollView(height)]", views, metrics);
  addFormat(contentView, "H:|-(hSpacing)-[scrollView]-(hSpacing)-|", views, metrics);
  contentView->layoutIfNeeded();
  EXPECT_EQ(scrollView->frame(), (Rect{16, 16, 288, 300}));
  EXPECT_EQ(feedbackView->frame(), (Rect{0, 0, 288, 500}));
  EXPECT_EQ(scrollView->contentSize(), (Size{288, 500}));
  // Scrolled, the content keeps its place in the content.
  scrollView->setContentOffset({0, 120});
  // The frame is in content coordinates, so the offset of 120 must not show up in it; only the
  // height and the content size grow to 650.
  feedbackView->setContent({100, 650});
  contentView->layoutIfNeeded();
  EXPECT_EQ(feedbackView->frame(), (Rect{0, 0, 288, 650}));
  EXPECT_EQ(scrollView->contentSize(), (Size{288, 650}));
}

// --- intrinsic sizes

TEST_F(ConstraintLayoutTest, HuggingAndCompressionResistanceDecideWhoStretchesAndWhoShrinks) {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 50));
  auto title = label(root, "Title");
  auto value = label(root, "Value");
  // One above the default of 250: the value holds on to its own width and the title takes the
  // spare room.
  value->setContentHuggingPriority(251, LayoutConstraintAxis::Horizontal);
  addFormat(root, "H:|-(10)-[title]-(8)-[value]-(10)-|", {{"title", title}, {"value", value}}, {}, kCenterY);
  addFormat(root, "V:|[title]", {{"title", title}});
  root->layoutIfNeeded();
  // Measured, not written as a number, because the width of the text depends on the font. The 28
  // below is the sum of the gaps, 10 + 8 + 10.
  const double valueWidth = value->intrinsicContentSize().width;
  EXPECT_EQ(value->frame().width(), valueWidth);
  EXPECT_EQ(title->frame().width(), 320 - 28 - valueWidth);
  EXPECT_EQ(title->frame().height(), title->intrinsicContentSize().height);
  // Too long for the row: the one with the lower resistance is cut.
  title->setText(kLongText);
  // At equal resistance it would be open which label is cut. With 751 against the title's 750 the
  // value stays whole, and the title ends up with the width it had when it was stretched.
  value->setContentCompressionResistancePriority(751, LayoutConstraintAxis::Horizontal);
  root->layoutIfNeeded();
  EXPECT_EQ(value->frame().width(), valueWidth);
  EXPECT_EQ(value->frame().maxX(), 310);
  EXPECT_EQ(title->frame().width(), 320 - 28 - valueWidth);
  // The cut is across only: the title keeps its height.
  EXPECT_EQ(title->frame().height(), title->intrinsicContentSize().height);
  EXPECT_EQ(title->contentHuggingPriority(LayoutConstraintAxis::Vertical), 250);
  EXPECT_EQ(title->contentCompressionResistancePriority(LayoutConstraintAxis::Vertical), 750);
}

TEST_F(ConstraintLayoutTest, ButtonsTextFieldsAndImageViewsKeepTheirContentSizes) {
  auto row = std::make_shared<View>(Rect(0, 0, 320, 60));
  auto button = std::make_shared<Button>();
  button->setTitle("Reply");
  auto field = std::make_shared<TextField>();
  field->setText("42");
  auto image = std::make_shared<ImageView>(Image::named("but_X"));
  // A missing picture would leave nothing to measure, so the test stops here before it compares
  // sizes.
  ASSERT_TRUE(image->image());
  const Views views{{"button", button}, {"field", field}, {"image", image}};
  for (const auto& [name, v] : views) {
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    row->addSubview(v);
    // Only the top is pinned here, and the horizontal format below has no trailing edge. Width and
    // height are thus left to the content of each view.
    addFormat(row, "V:|-(5)-[" + name + "]", views);
  }
  addFormat(row, "H:|-(10)-[button]-(8)-[field]-(8)-[image]", views);
  row->layoutIfNeeded();
  // Walks along the row as the format does: start at 10, then add each width and a gap of 8.
  double x = 10;
  for (const auto& v : std::vector<std::shared_ptr<View>>{button, field, image}) {
    const Size s = v->intrinsicContentSize();
    EXPECT_EQ(v->frame(), (Rect{x, 5, s.width, s.height}));
    x += s.width + 8;
  }
  // Typing widens the field and moves the image along.
  const double before = field->frame().width();
  // The test does not invalidate anything itself; changing the text has to mark the content size
  // as out of date, or the next pass would keep the old width.
  field->setText("42 and a good deal more");
  row->layoutIfNeeded();
  EXPECT_GT(field->frame().width(), before);
  EXPECT_EQ(image->frame().x(), field->frame().maxX() + 8);
}

TEST_F(ConstraintLayoutTest, WrappingLabelsAreAsTallAsTheWidthTheyGetMakesThem) {
  // The height of 10 is far too small on purpose of none of the checks: fitting takes the width it
  // is given and works out the height from the content.
  auto cell = std::make_shared<View>(Rect(0, 0, 320, 10));
  auto message = label(cell, kLongText + " " + kLongText, 0);
  addFormat(cell, "V:|-(24)-[message]-(24)-|", {{"message", message}});
  addFormat(cell, "H:|-(24)-[message]-(24)-|", {{"message", message}});
  const double wide = cell->systemLayoutSizeFittingSize({320, 0}).height;
  const double narrow = cell->systemLayoutSizeFittingSize({200, 0}).height;
  // Margins of 24 on both sides leave 320 - 48 = 272 for the text. The 1e7 stands for a height
  // without limit, so that the measured text is not cut.
  EXPECT_EQ(wide, 48 + message->sizeThatFits({272, 1e7}).height);
  EXPECT_EQ(narrow, 48 + message->sizeThatFits({152, 1e7}).height);
  EXPECT_GT(narrow, wide);
  // Laid out at the fitting height, the label gets the height of its lines.
  cell->setFrame({0, 0, 320, wide});
  cell->layoutIfNeeded();
  EXPECT_EQ(message->frame(), (Rect{24, 24, 272, wide - 48}));
  // A preferred width decides the lines whatever the width.
  message->setPreferredMaxLayoutWidth(100);
  EXPECT_EQ(cell->systemLayoutSizeFittingSize({320, 0}).height, 48 + message->sizeThatFits({100, 1e7}).height);
}

TEST_F(ConstraintLayoutTest, NestedConstrainedViewsSizeTheirContainerWhenFitted) {
  // A review cell's content view: the review block and the reply block, each with its own
  // vertical rule, stacked over a bottom space.
  auto cellContent = std::make_shared<View>(Rect(0, 0, 320, 44));
  auto review = plain(cellContent);
  auto reply = plain(cellContent);
  auto date = content(review, {100, 17});
  auto message = content(review, {200, 60});
  auto replyDate = content(reply, {100, 17});
  auto replyText = content(reply, {200, 40});
  addFormat(review, "V:|-(24)-[view1]-(14)-[view2]-(24)-|", {{"view1", date}, {"view2", message}});
  addFormat(reply, "V:|-(24)-[view1]-(14)-[view2]-(24)-|", {{"view1", replyDate}, {"view2", replyText}});
  // Both blocks get the same two horizontal rules under local names. The vector is a temporary,
  // but the loop keeps it alive to its end, so binding references to its pairs is valid.
  for (auto& [host, views] : std::vector<std::pair<std::shared_ptr<View>, Views>>{
           {review, {{"a", date}, {"b", message}}}, {reply, {{"a", replyDate}, {"b", replyText}}}}) {
    addFormat(host, "H:|-(24)-[a]", views);
    addFormat(host, "H:|-(24)-[b]", views);
  }
  addFormat(cellContent, "V:|-(0)-[view1]-(0)-[view2]-(bottomSpace)-|", {{"view1", review}, {"view2", reply}},
            {{"bottomSpace", 10}});
  addFormat(cellContent, "H:|[view1]|", {{"view1", review}});
  addFormat(cellContent, "H:|[view2]|", {{"view2", reply}});
  // The review takes 24 + 17 + 14 + 60 + 24 = 139 and the reply 24 + 17 + 14 + 40 + 24 = 119. The
  // outer rule knows only the two blocks, so their heights must come from the constraints inside
  // them.
  EXPECT_EQ(cellContent->systemLayoutSizeFittingSize({320, 0}).height, 139 + 119 + 10);
  // 268 is the fitted sum. The outer rule is pinned at both ends, so another height would force
  // some view to give way.
  cellContent->setFrame({0, 0, 320, 268});
  cellContent->layoutIfNeeded();
  EXPECT_EQ(review->frame(), (Rect{0, 0, 320, 139}));
  EXPECT_EQ(reply->frame(), (Rect{0, 139, 320, 119}));
  // Relative to the reply block, so 24 + 17 + 14 = 55 stays the same wherever the stack puts the
  // block.
  EXPECT_EQ(replyText->frame(), (Rect{24, 55, 200, 40}));
  // New content re-solves the stack from the inside out.
  message->setContent({200, 100});
  EXPECT_EQ(cellContent->systemLayoutSizeFittingSize({320, 0}).height, 179 + 119 + 10);
  cellContent->setFrame({0, 0, 320, 308});
  cellContent->layoutIfNeeded();
  EXPECT_EQ(reply->frame(), (Rect{0, 179, 320, 119}));
  EXPECT_EQ(replyText->frame(), (Rect{24, 55, 200, 40}));
}

TEST_F(ConstraintLayoutTest, SelfSizingRowsFollowLabelsPinnedToTheirCells) {
  struct Rows : TableViewDataSource {
    int numberOfRows(TableView&, int) override { return static_cast<int>(texts.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath p) override {
      auto cell = t.dequeueReusableCell("row", p);
      // The label is found by the tag that the factory below gives it. The static cast relies on
      // that factory putting a Label, and nothing else, under tag 7.
      auto text = std::static_pointer_cast<Label>(cell->contentView()->viewWithTag(7));
      text->setText(texts[static_cast<std::size_t>(p.row)]);
      return cell;
    }
    std::vector<std::string> texts{"One line", kLongText + " " + kLongText, "Another"};
  };
  auto screen = std::make_shared<ViewController>();
  showWindow(screen);
  auto table = std::make_shared<TableView>(Rect(0, 0, 320, 480));
  table->registerCell("row", [](const std::string& id) {
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, id);
    auto text = label(cell->contentView(), "", 0);
    text->setTag(7);
    // Top and bottom are both pinned, so the text determines the height of the cell; without the
    // bottom one the row would have nothing to grow with.
    cell->addConstraints({
        LayoutConstraint::make(text, A::Leading, kEq, cell, A::Leading, 1, 15),
        LayoutConstraint::make(cell, A::Trailing, kEq, text, A::Trailing, 1, 15),
        LayoutConstraint::make(text, A::Top, kEq, cell, A::Top, 1, 10),
        LayoutConstraint::make(cell, A::Bottom, kEq, text, A::Bottom, 1, 10),
    });
    return cell;
  });
  auto rows = std::make_shared<Rows>();
  // Asks for heights from the cells' constraints. The estimate of 44 must not remain in the
  // result, as the loop below compares real heights and positions.
  table->setRowHeight(TableView::kAutomaticDimension);
  table->setEstimatedRowHeight(44);
  screen->view()->addSubview(table);
  table->setDataSource(rows);
  table->layoutIfNeeded();
  // A separate label measures the texts, so the expected heights do not come from the cells under
  // test. It must wrap like theirs, hence 0 lines.
  auto probe = std::make_shared<Label>();
  probe->setNumberOfLines(0);
  double y = 0;
  for (int row = 0; row < 3; ++row) {
    probe->setText(rows->texts[static_cast<std::size_t>(row)]);
    // Two margins of 10 and the text at a width of 320 - 15 - 15 = 290.
    const double height = 20 + probe->sizeThatFits({290, 1e7}).height;
    auto cell = table->cellForRow({0, row});
    ASSERT_TRUE(cell) << row;
    EXPECT_EQ(cell->frame().y(), y) << row;
    EXPECT_EQ(cell->frame().height(), height) << row;
    auto text = cell->contentView()->viewWithTag(7);
    EXPECT_EQ(text->frame(), (Rect{15, 10, 290, height - 20})) << row;
    // Each row must start where the one before it ends, so a single wrong height also shows in the
    // position of the rows that follow.
    y += height;
  }
}

// --- hit testing follows the drawing order

TEST_F(ConstraintLayoutTest, HitTestingTakesTheTopmostViewAsDrawn) {
  auto root = std::make_shared<View>(Rect(0, 0, 300, 300));
  auto header = std::make_shared<View>(Rect(0, 0, 300, 40));
  auto cell = std::make_shared<View>(Rect(0, 20, 300, 60));
  auto behind = std::make_shared<View>(Rect(0, 0, 300, 300));
  root->addSubview(header);
  root->addSubview(cell);
  root->addSubview(behind);
  header->layer()->setZPosition(1);  // drawn over the cell that comes later in the array
  // Added last and as large as the root, it would take each tap if only the order of the subviews
  // counted; z position -1 puts it below the others.
  behind->layer()->setZPosition(-1);
  // At y 30 header (0 to 40) and cell (20 to 80) overlap and the higher z position wins. At 60 the
  // cell lies over the background, and at 200 only the background is left.
  EXPECT_EQ(root->hitTest({10, 30}), header);
  EXPECT_EQ(root->hitTest({10, 60}), cell);
  EXPECT_EQ(root->hitTest({10, 200}), behind);
  // A hidden view is passed over, so the same point now falls to the cell beneath.
  header->setHidden(true);
  EXPECT_EQ(root->hitTest({10, 30}), cell);
}


// A row that swaps its leading view (stars for a thumb) replaces its whole rule: the old set
// goes out before the new one comes in, so the swap neither conflicts nor leaves anything out.
TEST_F(ConstraintLayoutTest, ARuleReplacedAsAWholeNeverConflictsWithItsOldSelf) {
  auto root = std::make_shared<View>(Rect(0, 0, 375, 100));
  auto stars = content(root, {80, 16});
  auto thumb = content(root, {22, 22});
  auto date = content(root, {120, 20});
  // The two sets differ only in the leading view. Both place it at 24 and the date 8 points after
  // it.
  auto rule = [&](const std::shared_ptr<View>& lead) {
    return LayoutConstraint::constraintsWithVisualFormat("H:|-(24)-[view1]-(8)-[view2]", 0, {},
                                                         {{"view1", lead}, {"view2", date}});
  };
  root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|-(24)-[date]", 0, {}, {{"date", date}}));
  // The widths stay in place through the swap. With the stars leading the date starts at 24 + 80 +
  // 8 = 112, with the thumb at 24 + 22 + 8 = 54, so the date's x shows which rule is in force.
  root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:[stars(80)]", 0, {}, {{"stars", stars}}));
  root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:[thumb(22)]", 0, {}, {{"thumb", thumb}}));
  auto current = rule(stars);
  root->addConstraints(current);
  root->layoutIfNeeded();
  EXPECT_EQ(date->frame().x(), 24 + 80 + 8);
  // Both rules pin the date's leading edge: together they could not hold.
  root->removeConstraints(current);
  // No layout runs between the removal and the new set, so the next pass must see only the new
  // rule. A remnant of the old one would show as a logged conflict.
  current = rule(thumb);
  root->addConstraints(current);
  root->layoutIfNeeded();
  EXPECT_EQ(date->frame().x(), 24 + 22 + 8);
  EXPECT_EQ(thumb->frame().x(), 24);
  EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(ConstraintLayoutTest, AViewRemovedTakesTheConstraintsAboveThatNameItOrItsInside) {
  auto root = std::make_shared<View>(Rect{0, 0, 320, 200});
  auto card = plain(root);
  root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[card]|", 0, {}, {{"card", card}}));
  root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[card(100)]", 0, {}, {{"card", card}}));
  // Taken while only the card's own rules are there, as the mark that the root must come back to
  // at the end.
  const auto rootConstraints = root->constraints().size();
  // A summary that refills itself with new labels on every answer, as the dashboard's cards do.
  std::weak_ptr<View> firstLabel, firstInside;
  // One refill would hide a slow leak. If removals left the constraints behind, the card would
  // hold 2 * 20 = 40 of them after the loop.
  for (int refill = 0; refill < 20; ++refill) {
    while (!card->subviews().empty()) card->subviews().back()->removeFromSuperview();
    auto box = plain(card);
    auto text = label(box, "3 new reservations");
    // Activation hands a constraint to a view that contains both of its ends: these two go to the
    // card, and those between text and box further down go to the box.
    LayoutConstraint::activate({LayoutConstraint::make(box, A::Top, kEq, card, A::Top, 1, 10),
                                LayoutConstraint::make(box, A::Left, kEq, card, A::Left, 1, 8)});
    // One more level up: a constraint of the root naming a view inside the box.
    root->addConstraint(LayoutConstraint::make(text, A::Right, kEq, root, A::Right, 1, -8));
    LayoutConstraint::activate({LayoutConstraint::make(text, A::Top, kEq, box, A::Top, 1, 4),
                                LayoutConstraint::make(text, A::Left, kEq, box, A::Left)});
    if (refill == 0) {
      // Weak pointers, so that the test does not keep the first box and its label alive itself.
      firstLabel = box;
      firstInside = text;
    }
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame().origin, (Point{8, 10}));
    // Each origin is relative to the view's own parent: the box at 8, 10 in the card, the text at
    // 0, 4 in the box.
    EXPECT_EQ(text->frame().origin, (Point{0, 4}));
  }
  // Just the two of the last box. The root likewise has one more than at the start, the constraint
  // that names the last text.
  EXPECT_EQ(card->constraints().size(), 2u);
  EXPECT_EQ(root->constraints().size(), rootConstraints + 1);
  // The constraints that stay are the box's own, and the views removed are gone.
  EXPECT_TRUE(firstLabel.expired());
  // The label can go only after its box has gone, so this also shows that no constraint still
  // holds on to either.
  EXPECT_TRUE(firstInside.expired());
  // A view's own constraints (its size, its inside) stay with it when it is taken out.
  auto kept = card->subviews().back();
  // Counted before the removal, as the comparison afterwards needs the old number. Holding the
  // view in a variable keeps it alive once the card has let go of it.
  const auto own = kept->constraints().size();
  kept->removeFromSuperview();
  EXPECT_EQ(kept->constraints().size(), own);
  EXPECT_EQ(card->constraints().size(), 0u);
  // The root's extra constraint named the text inside the box, not the box itself. It must go all
  // the same when the box is removed, which brings the count back to the start.
  EXPECT_EQ(root->constraints().size(), rootConstraints);
}

}  // namespace
}  // namespace ui::testing
