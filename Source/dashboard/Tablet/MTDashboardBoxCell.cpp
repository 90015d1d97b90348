/*
 * Draws one dashboard box on the tablet: a paged horizontal strip of tiles, a header describing
 * the tile in view, and page dots. The cell keeps only a weak presenter and the box identifier and
 * asks the presenter for tiles whenever the strip needs them. After a setup, reload or swipe, the
 * leftmost visible tile is looked up and supplies icon, titles and dot colours. Such updates are
 * posted to the main run loop, because the strip has to lay out its tiles first. The visible index
 * is handed to the presenter on reuse, so a box can reopen at the same tile.
 */
#include "Source/dashboard/Tablet/MTDashboardBoxCell.h"

#include <algorithm>

#include "Source/dashboard/Data/MTDashboardBoxDO.h"
#include "Source/dashboard/Data/MTDashboardBoxTileDO.h"
#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/dashboard/Module/MTDashboardPresenter.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

using namespace dashboard_style;

namespace {
constexpr double kDotSize = 7;
}  // namespace

// Cells must be made here and not with the constructor alone: the strip's data source, its
// delegate and the weak pointer below need a cell already owned by a shared_ptr.
std::shared_ptr<MTDashboardBoxCell> MTDashboardBoxCell::create() {
  auto cell = std::make_shared<MTDashboardBoxCell>();
  cell->setBackgroundColor(ui::Color::white());
  cell->stripLayout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  cell->stripLayout_->scrollDirection = ui::ScrollDirection::Horizontal;
  // Paging moves by the strip's full width, so any gap between tiles would add up and push later
  // tiles off the page edge.
  cell->stripLayout_->minimumLineSpacing = 0;
  cell->stripLayout_->minimumInteritemSpacing = 0;
  cell->collectionView_ = std::make_shared<ui::CollectionView>(ui::Rect(), cell->stripLayout_);
  cell->collectionView_->setPagingEnabled(true);
  cell->collectionView_->setShowsHorizontalScrollIndicator(false);
  cell->collectionView_->setBackgroundColor(ui::Color::white());
  cell->collectionView_->registerCell(kTileCellReuseIdentifier, [] { return MTDashboardBoxTileCell::create(); });
  // The strip's border: one pixel of light grey, green while a tile is pressed.
  cell->collectionView_->layer()->setBorderColor(UIColorMerchant::MTLightGrayColor());
  cell->collectionView_->layer()->setBorderWidth(onePixel());
  cell->iconImageView_ = std::make_shared<ui::ImageView>();
  cell->iconImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  cell->descriptionButton_ = ui::Button::create();
  cell->descriptionButton_->titleLabel()->setFont(semiBold(15));
  cell->descriptionButton_->setTitleColor(UIColorMerchant::MTDarkGrayColor());
  cell->descriptionButton_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
  cell->groupLabel_ = label(light(14), UIColorMerchant::MTMediumGrayColor(), ui::TextAlignment::Right);
  cell->pageControl_ = std::make_shared<ui::PageControl>();
  cell->pageControl_->setDotSize(kDotSize);
  cell->pageControl_->setSelectedDotSize(kDotSize + 1);
  cell->pageControl_->setSelectedDotShape(ui::PageControlDotShape::Ring);
  cell->pageControl_->setSelectedDotLineWidth(2);
  for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
           cell->collectionView_, cell->iconImageView_, cell->descriptionButton_, cell->groupLabel_,
           cell->pageControl_}) {
    cell->contentView()->addSubview(v);
  }
  cell->collectionView_->setDataSource(cell);
  cell->collectionView_->setDelegate(cell);
  // A strong capture would form a cycle, from cell to page control to callback and back to the
  // cell, and the cell would never be freed.
  std::weak_ptr<MTDashboardBoxCell> weak = cell;
  cell->pageControl_->addTarget(
      cell.get(),
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->pageControlAction();
      },
      ui::ControlEvent::ValueChanged);
  return cell;
}

MTDashboardBoxCell::~MTDashboardBoxCell() {
  // The strip is shared and may outlive the cell, so its links back are cut. The test covers a
  // cell that was constructed without create().
  if (collectionView_) {
    collectionView_->setDataSource(nullptr);
    collectionView_->setDelegate(nullptr);
  }
}

// Gives the shared pointer from which the posted blocks take their weak references. It works only
// while a shared_ptr owns the cell.
std::shared_ptr<MTDashboardBoxCell> MTDashboardBoxCell::self() {
  return std::dynamic_pointer_cast<MTDashboardBoxCell>(sharedAs<ui::View>());
}

void MTDashboardBoxCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  const auto b = bounds();
  const auto& in = collectionViewInsets_;
  collectionView_->setFrame(ui::Rect(in.left, in.top, b.size.width - in.left - in.right,
                                     b.size.height - in.top - in.bottom));
  iconImageView_->setFrame(ui::Rect(in.left + 4, 9, 22, 22));
  // The title takes what it needs; the subtitle the rest of the line.
  const double titleLeft = in.left + 34;
  const double lineRight = b.size.width - in.right - 4;
  // With a width of 300 and side insets of 10, the title starts at 44 and the line ends at 286. A
  // title text 100 wide gets 108, the subtitle then starts at 160 and keeps 126. When the line is
  // too short the width can turn negative, hence the clamps to 0 when the frames are set.
  const double titleWidth = std::min(descriptionButton_->titleLabel()->intrinsicContentSize().width + 8, lineRight - titleLeft);
  descriptionButton_->setFrame(ui::Rect(titleLeft, 4, std::max(0.0, titleWidth), 32));
  const double groupLeft = titleLeft + titleWidth + 8;
  groupLabel_->setFrame(ui::Rect(groupLeft, 4, std::max(0.0, lineRight - groupLeft), 32));
  const double dotsHeight = 20;
  // The dots sit in the bottom inset, 10 below the strip, and use the width that
  // setUpPageControlWithBox measured.
  pageControl_->setFrame(ui::Rect((b.size.width - pageControlWidth_) / 2, b.size.height - in.bottom + 10,
                                  pageControlWidth_, dotsHeight));
}

void MTDashboardBoxCell::applyTileSize(ui::Size size) {
  const auto& in = collectionViewInsets_;
  // One tile has to fill the strip exactly for paging to line up. Left and top insets are counted
  // twice, so this matches the strip's frame as long as opposite insets are equal. A width of 300
  // with insets of 10, no spacing and no section inset gives 280.
  stripLayout_->itemSize = {size.width - 2 * in.left - stripLayout_->minimumInteritemSpacing - stripLayout_->sectionInset.left,
                            size.height - 2 * in.top - stripLayout_->sectionInset.top - stripLayout_->minimumLineSpacing};
}

void MTDashboardBoxCell::setUpWithDashboardBox(const std::shared_ptr<MTDashboardBoxDO>& box,
                                               const std::shared_ptr<MTDashboardPresenter>& presenter,
                                               ui::Size size, ui::IndexPath indexPath) {
  // Presenter and identifier come first, because the strip's data source methods read them as soon
  // as the reload below asks for tiles.
  presenter_ = presenter;
  boxIdentifier_ = box ? box->identifier() : std::string();
  indexPath_ = indexPath;
  // Clears the header of the box shown before, which would otherwise stay until the posted update
  // runs.
  customizeForTileCell(nullptr);
  setFrame(ui::Rect(frame().origin.x, frame().origin.y, size.width, size.height));
  // Gives the strip its new frame before the tile size is changed and the tiles are reloaded.
  layoutIfNeeded();
  applyTileSize(size);
  stripLayout_->invalidateLayout();
  collectionView_->reloadData();
  std::weak_ptr<MTDashboardBoxCell> weak = self();
  // The stored index may be stale if the box has lost tiles. An index of 4 with 3 tiles left is
  // ignored, and no scroll is requested.
  if (box && box->firstVisibleTileIndex() < numberOfItems(*collectionView_, 0)) {
    const int first = box->firstVisibleTileIndex();
    // Posted so that the scroll happens after the reload has been taken in. The cell is held
    // weakly since it may be gone by then.
    foundation::RunLoop::main().post([weak, first] {
      if (auto s = weak.lock()) s->scrollToTileAtIndex(first, false);
    });
  }
  setUpPageControlWithBox(box);
  foundation::RunLoop::main().post([weak] {
    auto s = weak.lock();
    if (!s) return;
    // Forces the tiles to be created now; without it visibleCells could still be empty and the
    // header would find no tile.
    s->collectionView_->layoutIfNeeded();
    if (s->collectionView_->visibleCells().empty()) foundation::Log::warning("WARN: no visible tiles in dashboard");
    s->customizeForVisibleCell();
  });
  descriptionButton_->setAccessibilityLabel("dashboard_" + boxIdentifier_);
  descriptionButton_->setAccessibilityIdentifier("dashboard_" + boxIdentifier_);
}

void MTDashboardBoxCell::setUpPageControlWithBox(const std::shared_ptr<MTDashboardBoxDO>& box) {
  auto presenter = presenter_.lock();
  const int n = presenter && box ? presenter->numberOfTilesInBox(box->identifier()) : 0;
  // A single tile needs no dots, so 1 becomes 0 pages, while 3 tiles give 3 pages. A missing box
  // or presenter gives 0 as well.
  const int pages = n == 1 ? 0 : n;
  pageControl_->setNumberOfPages(pages);
  pageControl_->setNumberOfVisiblePages(pages);
  if (pageControl_->currentPage() < 0) pageControl_->setCurrentPage(0);
  // Measured after the page count is set, since the width depends on the number of dots. The
  // layout pass that follows centres the control with it.
  pageControlWidth_ = pageControl_->intrinsicContentSize().width + 2;
  setNeedsLayout();
  layoutIfNeeded();
}

void MTDashboardBoxCell::invalidateCollectionViewLayoutToSize(ui::Size size) {
  // Must be read before the tile size changes, because the same scroll offset then means another
  // tile. An offset of 600 is tile 2 at a width of 300 but lies between tiles 1 and 2 at 400.
  const int visible = visibleTileIndex();
  applyTileSize(size);
  stripLayout_->invalidateLayout();
  std::weak_ptr<MTDashboardBoxCell> weak = self();
  foundation::RunLoop::main().post([weak, visible] {
    if (auto s = weak.lock()) s->scrollToTileAtIndex(visible, false);
  });
}

void MTDashboardBoxCell::reloadData() {
  collectionView_->reloadData();
  auto presenter = presenter_.lock();
  // The cell does not keep the box, so it is looked up again by identifier. If the presenter is
  // gone, the null box removes the dots.
  setUpPageControlWithBox(presenter ? presenter->boxForIdentifier(boxIdentifier_) : nullptr);
  std::weak_ptr<MTDashboardBoxCell> weak = self();
  foundation::RunLoop::main().post([weak] {
    auto s = weak.lock();
    if (!s) return;
    s->collectionView_->layoutIfNeeded();
    if (!s->collectionView_->visibleCells().empty()) s->customizeForVisibleCell();
  });
}

// Returns the leftmost tile that overlaps the visible area, so halfway through a swipe from tile 1
// to tile 2 the answer is still 1. With no tile laid out it returns 0, which callers cannot tell
// from the first tile.
int MTDashboardBoxCell::visibleTileIndex() {
  const auto visible = collectionView_->bounds();
  std::optional<std::pair<double, int>> best;
  for (const auto& cell : collectionView_->visibleCells()) {
    const auto f = cell->frame();
    // Strict comparisons leave out a neighbour that merely touches the edge of the visible area.
    if (!(f.minX() < visible.maxX() && f.maxX() > visible.minX())) continue;
    auto path = collectionView_->indexPathForCell(cell.get());
    if (!path) continue;
    if (!best || f.minX() < best->first) best = std::make_pair(f.minX(), path->item());
  }
  return best ? best->second : 0;
}

void MTDashboardBoxCell::customizeForVisibleCell() {
  std::weak_ptr<MTDashboardBoxCell> weak = self();
  // The index is looked up when the block runs, not when it is posted, so a scroll in between is
  // taken into account.
  foundation::RunLoop::main().post([weak] {
    auto s = weak.lock();
    if (!s) return;
    const int index = s->visibleTileIndex();
    std::shared_ptr<MTDashboardBoxTileCell> cell;
    // An empty strip also reports index 0, so the count is checked before a cell is requested. The
    // null cell then clears the header.
    if (index < s->collectionView_->numberOfItems(0)) {
      cell = std::dynamic_pointer_cast<MTDashboardBoxTileCell>(s->collectionView_->cellForItem({0, index}));
    }
    s->customizeForTileCell(cell);
  });
}

// Takes the whole header from one tile cell. A null cell resets icon, title, subtitle and colours,
// which is how setup wipes the previous box.
void MTDashboardBoxCell::customizeForTileCell(const std::shared_ptr<MTDashboardBoxTileCell>& cell) {
  iconImageView_->setImage(cell ? cell->preferredIconImage() : nullptr);
  iconImageView_->setTintColor(cell ? std::optional<ui::Color>(cell->preferredTilePagerIndicatorColor()) : std::nullopt);
  descriptionButton_->setTitle(cell ? cell->preferredDescriptionTitle() : std::nullopt);
  // The title's width decides where the subtitle starts, so a new title needs a new layout.
  setNeedsLayout();
  pageControl_->setDotColor(cell ? std::optional<ui::Color>(cell->preferredTilePagerColor()) : std::nullopt);
  pageControl_->setSelectedDotColor(cell ? std::optional<ui::Color>(cell->preferredTilePagerIndicatorColor())
                                         : std::nullopt);
  const std::string group = cell ? cell->preferredGroupTitle().value_or("") : "";
  // Unchanged text returns here, so moving between tiles of one group does not cross-fade the
  // label into itself.
  if (groupLabel_->text() == group) return;
  // The block captures the label and not the cell, so the transition does not keep the cell alive.
  auto label = groupLabel_;
  ui::View::transition(label, 0.3, ui::AnimationOption::TransitionCrossDissolve, [label, group] { label->setText(group); });
}

void MTDashboardBoxCell::scrollToTileAtIndex(int index, bool animated) {
  if (index >= collectionView_->numberOfItems(0)) return;
  // The dot is moved first and already shows the target while an animated scroll is still under
  // way.
  pageControl_->setCurrentPage(index);
  collectionView_->scrollToItem({0, index}, ui::CollectionViewScrollPosition::Left, animated);
}

void MTDashboardBoxCell::pageControlAction() {
  // The control has already changed its page when this is called. Nothing scrolls if that tile is
  // in view anyway.
  if (pageControl_->currentPage() != visibleTileIndex()) scrollToTileAtIndex(pageControl_->currentPage(), true);
}

void MTDashboardBoxCell::prepareForReuse() {
  ui::CollectionViewCell::prepareForReuse();
  // Runs while boxIdentifier_ still names the old box; once setUpWithDashboardBox has replaced it,
  // the index would be saved under the wrong one.
  if (auto presenter = presenter_.lock()) presenter->storeFirstVisibleTileIndex(visibleTileIndex(), boxIdentifier_);
}

int MTDashboardBoxCell::numberOfItems(ui::CollectionView&, int) {
  auto presenter = presenter_.lock();
  // Without a presenter the strip is simply empty.
  return presenter ? presenter->numberOfTilesInBox(boxIdentifier_) : 0;
}

std::shared_ptr<ui::CollectionViewCell> MTDashboardBoxCell::cellForItem(ui::CollectionView& c, ui::IndexPath p) {
  auto presenter = presenter_.lock();
  auto tile = presenter ? presenter->tileInBox(boxIdentifier_, p.item()) : nullptr;
  // A tile may name its own kind of cell. A missing tile or an empty name falls back to the
  // identifier registered in create().
  const std::string reuse = tile && !tile->cellReuseIdentifier().empty() ? tile->cellReuseIdentifier()
                                                                         : std::string(kTileCellReuseIdentifier);
  auto cell = std::dynamic_pointer_cast<MTDashboardBoxTileCell>(c.dequeueReusableCell(reuse, p));
  if (!cell) return nullptr;
  // Lets the tile report presses back to this cell, which recolours the strip's border.
  cell->setDelegate(std::static_pointer_cast<MTDashboardBoxTileCellDelegate>(self()));
  cell->setUpWithDashboardBoxTile(tile, presenter);
  return cell;
}

void MTDashboardBoxCell::didSelectItem(ui::CollectionView&, ui::IndexPath) {
  // A tap selects the box as a whole; which tile was hit is not passed on.
  if (auto presenter = presenter_.lock()) presenter->eventDidSelectBox(boxIdentifier_);
  Tracking::GASendEventWithCategory("DASHBOARD", "SUCCESSFUL_BOX_SELECTION", boxIdentifier_, std::nullopt);
}

void MTDashboardBoxCell::scrollViewDidEndDecelerating(ui::ScrollView&) {
  const int visible = visibleTileIndex();
  // A swipe that springs back to the same tile changes neither dots nor header and is not tracked.
  if (visible == pageControl_->currentPage()) return;
  pageControl_->setCurrentPage(visible);
  customizeForVisibleCell();
  Tracking::GASendEventWithCategory("DASHBOARD", "SWIPE_TILE_TO_PAGE", boxIdentifier_, visible);
}

void MTDashboardBoxCell::scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) {
  // If the strip is still moving, the header waits for scrollViewDidEndDecelerating, when the
  // final tile is known.
  if (!willDecelerate) customizeForVisibleCell();
}

void MTDashboardBoxCell::dashboardBoxTileCell(MTDashboardBoxTileCell&, bool highlighted) {
  // The border belongs to the strip, so it stays in place and frames whichever tile is in view.
  collectionView_->layer()->setBorderColor(highlighted ? UIColorMerchant::MTKolvaneGreenColor()
                                                       : UIColorMerchant::MTLightGrayColor());
}
