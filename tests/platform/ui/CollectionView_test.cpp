/*
 * Checks how a collection view places, selects, moves and reuses its cells, under a flow layout
 * and under a small grid whose positions can be worked out by hand. The fixture puts the view in a
 * shown window, and one object serves as both data source and delegate. Tests change that object's
 * item count themselves, so the count has to change together with the reload or batch update that
 * reports it. Batch tests compare model values, which are final at once, with the animator's
 * presentation values, which are still on their way, and then advance the clock.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Interaction.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

class Items : public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  int numberOfItems(CollectionView&, int) override { return count; }
  std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& c, IndexPath p) override {
    auto cell = c.dequeueReusableCell("tile", p);
    // The tag records the row a cell was made for. A cell that a batch update only moves keeps its
    // old tag, and that tells it from a newly made one.
    cell->setTag(p.row);
    return cell;
  }
  std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(CollectionView& c, const std::string& kind,
                                                                      IndexPath p) override {
    return c.dequeueReusableSupplementaryView(kind, "header", p);
  }
  bool shouldSelectItem(CollectionView&, IndexPath p) override { return p.row != 1; }
  void didSelectItem(CollectionView&, IndexPath p) override { selected.push_back(p); }
  int count = 40;
  std::vector<IndexPath> selected;
};

// Fixed 50 × 50 tiles at a pitch of 51, a header floating at the top (z-index 1), and one
// decoration behind everything.
class GridLayout : public CollectionViewLayout {
 public:
  void prepareLayout() override { ++prepared; }
  Size collectionViewContentSize() override {
    auto cv = collectionView();
    const int n = cv ? cv->numberOfItems(0) : 0;
    // Adding 5 before the integer division rounds up to whole rows: 40 items give 45 / 6 = 7 rows
    // and a height of 30 + 357 = 387.
    return {6 * 51.0, 30 + ((n + 5) / 6) * 51.0};
  }
  std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) override {
    std::vector<CollectionViewLayoutAttributes> out;
    auto cv = collectionView();
    for (int i = 0; i < cv->numberOfItems(0); ++i) {
      // Column and row come from integer arithmetic before the pitch is applied: item 7 is column
      // 1 of row 1, so it stands at x 51 and y 30 + 51 = 81.
      const Rect f((i % 6) * 51.0, 30 + (i / 6) * 51.0, 50, 50);
      if (f.intersects(rect)) out.push_back(CollectionViewLayoutAttributes::forCell({0, i}, f));
    }
    // The header's y is the current offset, so it stays pinned only if the attributes are asked
    // for again on each scroll; shouldInvalidateLayoutForBoundsChange returns true for that
    // reason.
    auto header = CollectionViewLayoutAttributes::forSupplementary(kCollectionElementKindSectionHeader, {0, 0},
                                                                   {0, cv->contentOffset().y, 306, 30});
    header.zIndex = 1;
    out.push_back(header);
    auto deco = CollectionViewLayoutAttributes::forDecoration("whiteDecorationViewKind", {0, 0}, {0, 0, 306, 60});
    deco.zIndex = -1;
    out.push_back(deco);
    return out;
  }
  bool shouldInvalidateLayoutForBoundsChange(const Rect&) override { return true; }
  int prepared = 0;
};

class CollectionViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    screen = std::make_shared<ViewController>();
    showWindow(screen);
  }
  // The width of 306 is six pitches of 51. Both factories are registered before the data source is
  // attached, so that a dequeue made through it finds one.
  std::shared_ptr<CollectionView> make(std::shared_ptr<CollectionViewLayout> layout) {
    auto cv = std::make_shared<CollectionView>(Rect(0, 0, 306, 200), std::move(layout));
    cv->registerCell("tile", [] { return std::make_shared<CollectionViewCell>(); });
    cv->registerSupplementaryView(kCollectionElementKindSectionHeader, "header",
                                  [] { return std::make_shared<CollectionReusableView>(); });
    screen->view()->addSubview(cv);
    cv->setDataSource(items);
    cv->setDelegate(items);
    return cv;
  }
  std::shared_ptr<ViewController> screen;
  std::shared_ptr<Items> items = std::make_shared<Items>();
};

TEST_F(CollectionViewTest, FlowLayoutFillsLinesAndWrapsWithInsetsAndHeaders) {
  auto flow = std::make_shared<CollectionViewFlowLayout>();
  flow->itemSize = {90, 40};
  flow->minimumInteritemSpacing = 6;
  flow->minimumLineSpacing = 4;
  flow->sectionInset = {10, 10, 10, 10};
  flow->headerReferenceSize = {0, 20};
  auto cv = make(flow);
  items->count = 7;
  cv->reloadData();
  cv->layoutIfNeeded();
  // Three per line: 10 + 90 + 6 + 90 + 6 + 90 = 292 <= 296.
  EXPECT_EQ(cv->layoutAttributesForItem({0, 2})->frame, (Rect{202, 30, 90, 40}));
  // The first line starts at 20 (header) + 10 (inset) = 30, and the second one height and one line
  // gap lower: 30 + 40 + 4 = 74.
  EXPECT_EQ(cv->layoutAttributesForItem({0, 3})->frame, (Rect{10, 74, 90, 40}));
  EXPECT_EQ(cv->contentSize().height, 20 + 10 + 3 * 40 + 2 * 4 + 10);
  EXPECT_TRUE(cv->supplementaryView(kCollectionElementKindSectionHeader, {0, 0}));
  // On the second line item 3 covers x 10 to 100 and item 4 covers 106 to 196, so x 120 is item 4.
  // The next point, x 5, lies in the left inset, where there is no item.
  EXPECT_EQ(cv->indexPathForItemAtPoint({120, 80}), (IndexPath{0, 4}));
  EXPECT_FALSE(cv->indexPathForItemAtPoint({5, 80}));
}

TEST_F(CollectionViewTest, CustomLayoutPlacesCellsSupplementaryAndDecorationViews) {
  auto grid = std::make_shared<GridLayout>();
  auto cv = make(grid);
  auto visible = cv->indexPathsForVisibleItems();
  EXPECT_EQ(visible.size(), 24u);  // rows starting at 30, 81, 132, 183 show in 200 points
  EXPECT_EQ(cv->cellForItem({0, 7})->frame(), (Rect{51, 81, 50, 50}));
  auto header = cv->supplementaryView(kCollectionElementKindSectionHeader, {0, 0});
  ASSERT_TRUE(header);
  EXPECT_EQ(header->layer()->zPosition(), 1);
  EXPECT_TRUE(cv->visibleDecorationViews().empty());  // no factory registered for the kind yet
  // Decoration factories belong to the layout, not to the collection view. The new one takes
  // effect on the next layout pass, hence setNeedsLayout.
  grid->registerDecorationView("whiteDecorationViewKind", [] { return std::make_shared<CollectionReusableView>(); });
  cv->setNeedsLayout();
  EXPECT_EQ(cv->visibleDecorationViews().size(), 1u);

  const int before = grid->prepared;
  // The view now shows y 102 to 302. Item 0 ends at y 80, so it no longer has a cell.
  cv->setContentOffset({0, 102});
  EXPECT_GT(grid->prepared, before);  // bounds changes invalidate this layout
  EXPECT_EQ(header->frame().y(), 102);  // the floating header follows the offset
  EXPECT_FALSE(cv->cellForItem({0, 0}));
}

TEST_F(CollectionViewTest, TappingItemsAsksTheDelegate) {
  auto cv = make(std::make_shared<GridLayout>());
  ASSERT_TRUE(Interaction::tap(cv->cellForItem({0, 3})));
  cv->tapItem({0, 1});  // refused
  EXPECT_THAT(items->selected, ::testing::ElementsAre(IndexPath{0, 3}));
  EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 3}}));
  // Left empty until the completion runs, so that a completion never called differs from one
  // called with false.
  std::optional<bool> done;
  cv->performBatchUpdates([&] {
    items->count = 2;
    cv->deleteItems({{0, 3}});
  }, [&](bool f) { done = f; });
  EXPECT_TRUE(cv->indexPathsForSelectedItems().empty());
  EXPECT_EQ(cv->visibleCells().size(), 2u);
  advance(0.3);
  EXPECT_EQ(done, true);
}

// Items inserted in an animated update: the cells that come into sight stand at their places at
// once (they have no place on screen to move from).
TEST_F(CollectionViewTest, CellsComingIntoSightInAnAnimatedUpdateTakeTheirPlaceAtOnce) {
  // With 20 items the fourth row (y 183) holds only 18 and 19, which leaves four visible places
  // for the insertion to fill.
  items->count = 20;
  auto cv = make(std::make_shared<GridLayout>());
  cv->layoutIfNeeded();
  ASSERT_FALSE(cv->cellForItem({0, 20}));
  cv->performBatchUpdates([&] {
    items->count = 24;
    cv->insertItems({{0, 20}, {0, 21}, {0, 22}, {0, 23}});
  });
  auto& animator = Animator::shared();
  for (int item : {20, 23}) {
    auto cell = cv->cellForItem({0, item});
    ASSERT_TRUE(cell) << item;
    EXPECT_EQ(cell->frame(), (Rect{(item % 6) * 51.0, 30 + (item / 6) * 51.0, 50, 50})) << item;
    // The presentation is what the animation shows at this moment; if it equals the model already,
    // the cell does not slide in from elsewhere.
    EXPECT_EQ(animator.presentation(*cell).center, cell->center()) << item;
  }
  advance(0.3);
}

TEST_F(CollectionViewTest, ABatchDeletionFadesTheItemOutAndSlidesTheShownOnesIntoPlace) {
  auto cv = make(std::make_shared<GridLayout>());
  cv->layoutIfNeeded();
  // Item 5 lies behind the one to be deleted, so its selection must move to index 4 with it.
  cv->selectItem(IndexPath{0, 5}, false, CollectionViewScrollPosition::None);
  auto gone = cv->cellForItem({0, 2});
  auto third = cv->cellForItem({0, 3});
  ASSERT_TRUE(gone && third);
  // Item 24 would start at y 234, below the 200 points shown. The deletion makes it item 23, at y
  // 183, and brings it into sight.
  ASSERT_FALSE(cv->cellForItem({0, 24}));
  bool completed = false;
  cv->performBatchUpdates(
      [&] {
        items->count = 39;
        cv->deleteItems({{0, 2}});
      },
      [&](bool) { completed = true; });
  auto& animator = Animator::shared();
  // The shown cells keep their looks and move from where they were.
  EXPECT_EQ(cv->cellForItem({0, 2}), third);
  EXPECT_EQ(third->tag(), 3);
  EXPECT_EQ(third->frame(), (Rect{2 * 51.0, 30, 50, 50}));
  // The model already stands at column 2, while the presentation starts from column 3: 3 * 51 + 25
  // = 178 across.
  EXPECT_EQ(animator.presentation(*third).center, (Point{3 * 51.0 + 25, 55}));
  EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 4}}));
  // The deleted one fades under them; the one coming into sight is made where it ends.
  EXPECT_EQ(gone->superview(), cv);
  EXPECT_EQ(gone->alpha(), 0);
  EXPECT_EQ(animator.presentation(*gone).alpha, 1);
  EXPECT_FALSE(gone->isUserInteractionEnabled()) << "a leaving cell takes no taps";
  auto arriving = cv->cellForItem({0, 23});
  ASSERT_TRUE(arriving);
  EXPECT_EQ(arriving->tag(), 23);
  EXPECT_EQ(animator.presentation(*arriving).center, arriving->center());
  EXPECT_EQ(animator.presentation(*arriving).alpha, 1);
  advance(0.3);
  EXPECT_TRUE(completed);
  EXPECT_FALSE(gone->superview());
  EXPECT_TRUE(gone->isUserInteractionEnabled()) << "as it was, for its next use";
  EXPECT_EQ(animator.presentation(*third).center, third->center());

  // An insertion moves the shown ones the other way.
  auto first = cv->cellForItem({0, 0});
  // Here first goes from 0 to 1, third from 2 back to 3, and the selection from 4 back to 5.
  cv->performBatchUpdates([&] {
    items->count = 40;
    cv->insertItems({{0, 0}});
  });
  EXPECT_EQ(cv->cellForItem({0, 1}), first);
  EXPECT_EQ(cv->cellForItem({0, 3}), third);
  ASSERT_TRUE(cv->cellForItem({0, 0}));
  EXPECT_EQ(cv->cellForItem({0, 0})->tag(), 0);
  EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 5}}));
  advance(0.3);
}

// Snaps the resting offset to whole rows of 51 points.
class SnappingGrid : public GridLayout {
 public:
  Point targetContentOffsetForProposedContentOffset(Point proposed, Point) override {
    // Rounds to the nearest multiple of 51: a proposal of 70 is 1.37 rows and becomes 51, while 80
    // would become 102.
    return {proposed.x, std::round(proposed.y / 51) * 51};
  }
};

TEST_F(CollectionViewTest, TheLayoutChoosesWhereADragComesToRest) {
  items->count = 60;
  auto cv = make(std::make_shared<SnappingGrid>());
  cv->drag({0, -70});
  EXPECT_EQ(cv->contentOffset().y, 51);
}

// The header floats over the rows at the top of the view (z-index 1); rows that scroll in later
// come after it among the subviews, yet the header is drawn over them and takes their taps.
TEST_F(CollectionViewTest, APinnedHeaderTakesTheTapsOverTheRowsUnderIt) {
  items->count = 120;
  auto cv = make(std::make_shared<GridLayout>());
  cv->layoutIfNeeded();
  cv->setContentOffset({0, 400});
  cv->layoutIfNeeded();
  std::shared_ptr<View> header;
  // GridLayout gives z-index 1 to the header alone, so the z position is enough to find it among
  // the subviews.
  for (const auto& v : cv->subviews()) {
    if (v->layer()->zPosition() == 1) header = v;
  }
  ASSERT_TRUE(header);
  EXPECT_EQ(header->frame(), (Rect{0, 400, 306, 30}));
  auto under = cv->cellForItem({0, 42});  // row 7, y 387 to 437
  ASSERT_TRUE(under);
  auto window = screen->view()->window();
  // The header covers y 400 to 430 and item 42 covers 387 to 437. At 415 both lie under the point,
  // at 435 only the cell does. The points are in content coordinates and are converted because the
  // hit test starts at the window.
  const Point p = cv->convertPointTo({25, 415}, window.get());
  EXPECT_EQ(window->hitTest(p), header);
  EXPECT_EQ(window->hitTest(cv->convertPointTo({25, 435}, window.get())), under);
  Interaction::tap(header);
  EXPECT_TRUE(items->selected.empty());
}

}  // namespace
}  // namespace ui::testing
