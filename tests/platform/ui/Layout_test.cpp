/*
 * Builds small view trees, changes them and checks the geometry that results. The constraint tests
 * add constraints to a root view, run layoutIfNeeded on it and only then read frames, because the
 * frames are settled by that walk. The autoresizing, hit testing and accessor tests read their
 * results straight after the setter, with no layout call between. Expected numbers are worked out
 * by hand from the starting rectangles, so changing a size in a test means recomputing its
 * expectations.
 */
#include <gmock/gmock.h>

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

class LayoutTest : public UiTest {};

TEST_F(LayoutTest, AutoresizingFollowsTheSuperviewsSize) {
  auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
  auto fill = std::make_shared<View>(Rect(10, 10, 80, 80));
  fill->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
  auto pinnedRight = std::make_shared<View>(Rect(80, 0, 20, 20));
  pinnedRight->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
  parent->addSubview(fill);
  parent->addSubview(pinnedRight);
  parent->setFrame({0, 0, 200, 150});
  // The parent grows by 100 across and 50 down. With fixed margins and flexible sizes the child
  // takes all of it: 80 + 100 = 180 and 80 + 50 = 130.
  EXPECT_EQ(fill->frame(), (Rect{10, 10, 180, 130}));
  // Only the left margin may stretch, so the extra 100 goes there (80 + 100 = 180). The added
  // height changes nothing, as no vertical flag is set.
  EXPECT_EQ(pinnedRight->frame(), (Rect{180, 0, 20, 20}));
}

// A view that counts its layouts and, once, asks another view for layout while it lays out.
class CountingLayoutView : public View {
 public:
  int layouts = 0;
  // Weak, so that naming a view here does not keep it alive.
  std::weak_ptr<View> askDuringLayout;
  void layoutSubviews() override {
    ++layouts;
    if (auto other = askDuringLayout.lock()) {
      // Cleared before the request is made, so it happens once. If it stayed set, every later
      // layout of this view would ask again and the counts below would keep rising.
      askDuringLayout.reset();
      other->setNeedsLayout();
    }
  }
};

// A walk from the root skips the subtrees that asked nothing, and still reaches every view asked
// for layout: deep down, asked while detached and then added, or asked by another view's layout
// during the walk (then the next walk takes it).
TEST_F(LayoutTest, AWalkReachesEveryViewAskedForLayoutWhereverItIs) {
  auto root = std::make_shared<CountingLayoutView>();
  auto left = std::make_shared<CountingLayoutView>();
  auto right = std::make_shared<CountingLayoutView>();
  auto deep = std::make_shared<CountingLayoutView>();
  root->addSubview(left);
  root->addSubview(right);
  right->addSubview(deep);
  // The first walk lays out each view once, which gives the base of 1 that the later counts build
  // on.
  root->layoutIfNeeded();
  EXPECT_EQ(deep->layouts, 1);

  // Asked deep down: only that view (and nothing beside it) lays out again.
  deep->setNeedsLayout();
  root->layoutIfNeeded();
  EXPECT_EQ(deep->layouts, 2);
  EXPECT_EQ(left->layouts, 1);
  EXPECT_EQ(right->layouts, 1);

  // Asked while out of the tree, then added under a view that had nothing to do.
  auto loose = std::make_shared<CountingLayoutView>();
  auto looseChild = std::make_shared<CountingLayoutView>();
  loose->addSubview(looseChild);
  // Uses up the layout that new views start with, so looseChild stands at 1 and the 2 expected
  // below can only come from the request made while detached.
  loose->layoutIfNeeded();
  looseChild->setNeedsLayout();
  left->addSubview(loose);
  root->layoutIfNeeded();
  EXPECT_EQ(looseChild->layouts, 2);

  // The left view's layout asks for the deep view's (on the other side, not reached yet in this
  // walk, and again once the walk passed it): each is laid out by a walk.
  for (auto asked : {std::static_pointer_cast<View>(deep), std::static_pointer_cast<View>(looseChild)}) {
    const int before = static_cast<CountingLayoutView&>(*asked).layouts;
    left->askDuringLayout = asked;
    left->setNeedsLayout();
    root->layoutIfNeeded();
    // A second walk picks up a request made after the first had already passed the view. The count
    // must rise by exactly one over both, so a lost request and a repeated layout both fail.
    root->layoutIfNeeded();
    EXPECT_EQ(static_cast<CountingLayoutView&>(*asked).layouts, before + 1);
  }
}

TEST_F(LayoutTest, EqualityConstraintsPinEdgesSizesAndCentres) {
  auto root = std::make_shared<View>(Rect(0, 0, 300, 200));
  auto a = std::make_shared<View>();
  auto b = std::make_shared<View>();
  for (auto& v : {a, b}) {
    // The views start with empty frames and opt out of mask-derived constraints, leaving the
    // constraints below to decide their geometry.
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(v);
  }
  using A = LayoutAttribute;
  const auto eq = LayoutRelation::Equal;
  // Kept in a variable because its constant is changed and its active state switched off further
  // down.
  auto top = LayoutConstraint::make(a, A::Top, eq, root, A::Top, 1, 10);
  LayoutConstraint::activate({
      LayoutConstraint::make(a, A::Leading, eq, root, A::Leading, 1, 20),
      LayoutConstraint::make(root, A::Trailing, eq, a, A::Trailing, 1, 20),
      top,
      LayoutConstraint::make(a, A::Height, eq, 40),
      LayoutConstraint::make(b, A::CenterX, eq, root, A::CenterX, 1, 0),
      LayoutConstraint::make(b, A::Top, eq, a, A::Bottom, 1, 8),
      LayoutConstraint::make(b, A::Width, eq, a, A::Width, 0.5, 0),
      LayoutConstraint::make(b, A::Height, eq, 30),
  });
  root->layoutIfNeeded();
  // The trailing constraint has the root on its left side: 300 = a.trailing + 20, so a ends at 280
  // and is 280 - 20 = 260 wide.
  EXPECT_EQ(a->frame(), (Rect{20, 10, 260, 40}));
  // Width is half of 260, so 130; centred on 150 that starts at 85. The top is 10 + 40 + 8 = 58.
  EXPECT_EQ(b->frame(), (Rect{85, 58, 130, 30}));
  top->setConstant(30);
  // Nothing calls setNeedsLayout here, so changing the constant must itself ask for the layout.
  // The move carries through to b: 30 + 40 + 8 = 78.
  root->layoutIfNeeded();
  EXPECT_EQ(a->frame().y(), 30);
  EXPECT_EQ(b->frame().y(), 78);
  top->setActive(false);
  EXPECT_FALSE(top->isActive());
}

TEST_F(LayoutTest, VisualFormatBuildsTheConstraintsItNames) {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
  auto v1 = std::make_shared<View>();
  auto v2 = std::make_shared<View>();
  for (auto& v : {v1, v2}) {
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(v);
  }
  const std::map<std::string, std::shared_ptr<View>> views{{"view1", v1}, {"view2", v2}};
  const std::map<std::string, double> metrics{{"bottomSpace", 12}, {"height", 50}};
  auto h = LayoutConstraint::constraintsWithVisualFormat("H:|-(24)-[view1]-(8)-[view2]-|", 0, metrics, views);
  auto v = LayoutConstraint::constraintsWithVisualFormat(
      "V:|-(14)-[view1(height)]-(14@999)-[view2]-(bottomSpace)-|", 0, metrics, views);
  // Three gaps across; down, three gaps and one height. The constraints come in the order of the
  // string, so v[2] is the gap written with @999.
  ASSERT_EQ(h.size(), 3u);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[2]->priority(), 999);
  // A name missing from the map yields an empty list, not the part of the string that could be
  // resolved.
  EXPECT_TRUE(LayoutConstraint::constraintsWithVisualFormat("H:|[nobody]|", 0, {}, views).empty());
  root->addConstraints(h);
  root->addConstraints(v);
  // The horizontal string fixes gaps but no width, so this decides how the space is split between
  // the two views.
  root->addConstraint(LayoutConstraint::make(v1, LayoutAttribute::Width, LayoutRelation::Equal, 100));
  root->layoutIfNeeded();
  EXPECT_EQ(v1->frame(), (Rect{24, 14, 100, 50}));
  // Across, 24 + 100 + 8 = 132, and the bare "-|" stands for a gap of 20: 320 - 20 - 132 = 168.
  // Down, 14 + 50 + 14 = 78, and 480 - 12 - 78 = 390.
  EXPECT_EQ(v2->frame(), (Rect{132, 78, 168, 390}));
}

TEST_F(LayoutTest, FittingSizeFollowsAStackOfLabels) {
  auto cell = std::make_shared<View>(Rect(0, 0, 200, 10));
  auto label = std::make_shared<Label>();
  label->setText("One line");
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  cell->addSubview(label);
  cell->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|-(10)-[label]-(12)-|", 0, {}, {{"label", label}}));
  cell->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|-[label]-|", 0, {}, {{"label", label}}));
  const Size fitting = cell->systemLayoutSizeFittingSize({200, 0});
  // The margins 10 + 12 plus the label's own height. The cell's present height of 10 must not
  // limit the answer.
  EXPECT_DOUBLE_EQ(fitting.height, 22 + label->intrinsicContentSize().height);
}

TEST_F(LayoutTest, HitTestingAndConversionFollowFramesBoundsAndTransforms) {
  auto root = std::make_shared<View>(Rect(0, 0, 300, 300));
  auto child = std::make_shared<View>(Rect(100, 100, 50, 50));
  root->addSubview(child);
  EXPECT_EQ(root->hitTest({120, 120}), child);
  EXPECT_EQ(child->convertPointTo({0, 0}, root.get()), (Point{100, 100}));
  child->setTransform(AffineTransform::makeScale(2, 2));
  // Scaling works about the centre (125, 125), so 50 × 50 becomes 100 × 100 starting at 75.
  EXPECT_EQ(child->frame(), (Rect{75, 75, 100, 100}));
  // This point lies outside the unscaled frame (100 to 150), so it hits the child only if the
  // transform is taken into account.
  EXPECT_EQ(root->hitTest({80, 80}), child);
  child->setUserInteractionEnabled(false);
  EXPECT_EQ(root->hitTest({80, 80}), root);
  Rect b = root->bounds();
  b.origin = {0, 50};  // scrolled
  root->setBounds(b);
  child->setTransform(AffineTransform::identity());
  // Scrolling moves the root's bounds origin, but the child's frame is already in those
  // coordinates, so the result stays (100, 100).
  EXPECT_EQ(child->convertPointTo({0, 0}, root.get()), (Point{100, 100}));
}

TEST_F(LayoutTest, LayoutGuidesSitAtTheTopAndBottomOfTheContent) {
  auto vc = std::make_shared<ViewController>();
  vc->view()->setFrame({0, 0, 320, 400});
  auto box = std::make_shared<View>();
  box->setTranslatesAutoresizingMaskIntoConstraints(false);
  vc->view()->addSubview(box);
  using A = LayoutAttribute;
  const auto eq = LayoutRelation::Equal;
  vc->view()->addConstraints({
      LayoutConstraint::make(box, A::Top, eq, vc->topLayoutGuide(), A::Bottom, 1, 10),
      LayoutConstraint::make(box, A::Bottom, eq, vc->bottomLayoutGuide(), A::Top, 1, -10),
      LayoutConstraint::make(box, A::Leading, eq, vc->view(), A::Leading, 1, 0),
      LayoutConstraint::make(box, A::Trailing, eq, vc->view(), A::Trailing, 1, 0),
  });
  vc->view()->layoutIfNeeded();
  // With no bars the guides lie at 0 and 400, so the box runs from 10 to 390.
  EXPECT_EQ(box->frame(), (Rect{0, 10, 320, 380}));
}

TEST_F(LayoutTest, FrameAccessorsReadAndWriteTheFrame) {
  auto v = std::make_shared<View>(Rect(10, 20, 30, 40));
  EXPECT_EQ(v->right(), 40);
  EXPECT_EQ(v->bottom(), 60);
  v->setTop(5);
  v->setHeight(10);
  EXPECT_EQ(v->frame(), (Rect{10, 5, 30, 10}));
}

}  // namespace
}  // namespace ui::testing
