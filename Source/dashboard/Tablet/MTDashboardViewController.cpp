/*
 * Runs the tablet's grid of dashboard boxes between the presenter, which supplies the boxes, and
 * the box cells, which show them. One size rule serves both the grid's layout and each cell's
 * set-up, so slot and content agree. A pull asks the presenter to refresh, and the spinner stops
 * when reloadData() is next called. Size changes and each appearance invalidate the grid at once
 * and resize the visible boxes in a later turn of the main loop.
 */
#include "Source/dashboard/Tablet/MTDashboardViewController.h"

#include <cmath>

#include "Source/dashboard/Data/MTDashboardBoxDO.h"
#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/dashboard/Module/MTDashboardPresenter.h"
#include "Source/dashboard/Tablet/MTDashboardBoxCell.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"

MTDashboardViewController::~MTDashboardViewController() {
  // The grid is null if the view never loaded. It is shared through an accessor and may outlive
  // the controller, so its links back are cut.
  if (collectionView_) {
    collectionView_->setDataSource(nullptr);
    collectionView_->setDelegate(nullptr);
  }
}

std::shared_ptr<MTDashboardPresenter> MTDashboardViewController::presenter() const {
  return std::dynamic_pointer_cast<MTDashboardPresenter>(modulePresenter());
}

void MTDashboardViewController::viewDidLoad() {
  MTAbstractViewController::viewDidLoad();
  setTitle(dashboard_style::localized("navigation_navigation_dashboard"));
  navigationItem()->setTitle(title());
  if (auto parent = parentViewController()) parent->setTitle(title());
  view()->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  // Spacing would be added to box widths that already divide the full grid width, and could push
  // the last column onto the next row.
  layout->minimumLineSpacing = 0;
  layout->minimumInteritemSpacing = 0;
  collectionView_ = std::make_shared<ui::CollectionView>(view()->bounds(), layout);
  collectionView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  collectionView_->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  collectionView_->setContentInset({-5, 0, 92, 0});
  collectionView_->setAlwaysBounceVertical(true);
  collectionView_->registerCell(kBoxCellReuseIdentifier, [] { return MTDashboardBoxCell::create(); });
  view()->addSubview(collectionView_);
  auto self = std::dynamic_pointer_cast<MTDashboardViewController>(shared_from_this());
  collectionView_->setDataSource(self);
  collectionView_->setDelegate(self);
  refreshControl_ = std::make_shared<ui::RefreshControl>();
  // The controller owns the control, so a strong capture in its action would keep both alive for
  // good.
  std::weak_ptr<MTDashboardViewController> weak = self;
  refreshControl_->addTarget(
      this,
      [weak](ui::Control&) {
        if (auto s = weak.lock()) s->refreshData();
      },
      ui::ControlEvent::ValueChanged);
  collectionView_->addSubview(refreshControl_);
}

void MTDashboardViewController::viewWillAppear(bool animated) {
  MTAbstractViewController::viewWillAppear(animated);
  invalidateLayout();
  // Puts the refresh control behind the cells, which share its parent view.
  refreshControl_->layer()->setZPosition(-1);
}

void MTDashboardViewController::viewDidAppear(bool animated) {
  MTAbstractViewController::viewDidAppear(animated);
  KVCountryBlocker::blockILCountry();
  MTNotificationManager::postDashboardReadyNotification();
}

void MTDashboardViewController::viewDidLayoutSubviews() {
  MTAbstractViewController::viewDidLayoutSubviews();
  const auto size = collectionView_->frame().size;
  // Layout passes can come often, so work is done only when the grid's size differs from the last
  // one handled. The stored size starts at 0 × 0, which makes the first real size count as a
  // change.
  if (size.width != laidOutSize_.width || size.height != laidOutSize_.height) {
    laidOutSize_ = size;
    invalidateLayout();
  }
}

void MTDashboardViewController::viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator) {
  MTAbstractViewController::viewWillTransitionToSize(size, coordinator);
  invalidateLayout();
}

// Orientation comes from the status bar, not from gridSize. For a 1024 × 768 grid in landscape the
// unit is 341 × 384, and a box of extent 2 × 1 gets 682 × 384. Rounding down keeps three units at
// 1023, within the width. Without a box the extent is 1 × 1.
ui::Size MTDashboardViewController::itemSizeForIndexPath(ui::IndexPath path, ui::Size gridSize) {
  const auto orientation = ui::Application::shared().statusBarOrientation();
  const bool landscape = orientation == ui::InterfaceOrientation::LandscapeLeft ||
                         orientation == ui::InterfaceOrientation::LandscapeRight;
  const double columns = landscape ? 3 : 2;
  const double rows = landscape ? 2 : 3;
  const double unitWidth = std::floor(gridSize.width / columns);
  const double unitHeight = std::floor(gridSize.height / rows);
  auto presenter = this->presenter();
  auto box = presenter ? presenter->boxAtIndex(path.item()) : nullptr;
  const ui::Size extent = box ? box->absoluteSize() : ui::Size{1, 1};
  return {unitWidth * extent.width, unitHeight * extent.height};
}

void MTDashboardViewController::invalidateLayout() {
  if (!collectionView_) return;
  collectionView_->collectionViewLayout()->invalidateLayout();
  std::weak_ptr<MTDashboardViewController> weak = std::dynamic_pointer_cast<MTDashboardViewController>(shared_from_this());
  // Each box has a strip layout of its own, so the visible boxes are given their new size
  // separately from the grid. Posting lets the current layout step finish first, and the weak
  // pointer covers a controller gone by then.
  foundation::RunLoop::main().post([weak] {
    auto self = weak.lock();
    if (!self) return;
    for (const auto& cell : self->collectionView_->visibleCells()) {
      auto box = std::dynamic_pointer_cast<MTDashboardBoxCell>(cell);
      auto path = self->collectionView_->indexPathForCell(cell.get());
      if (box && path) box->invalidateCollectionViewLayoutToSize(self->itemSizeForIndexPath(*path, self->collectionView_->frame().size));
    }
  });
}

void MTDashboardViewController::reloadData(const std::optional<std::string>& boxIdentifier) {
  // The grid and the refresh control are made in viewDidLoad(), so an earlier call has nothing to
  // update.
  if (!isViewLoaded()) return;
  refreshControl_->endRefreshing();
  if (!boxIdentifier) {
    collectionView_->reloadData();
    return;
  }
  // Only visible boxes are searched; one off screen gets its content when cellForItem() sets it
  // up.
  for (const auto& cell : collectionView_->visibleCells()) {
    auto box = std::dynamic_pointer_cast<MTDashboardBoxCell>(cell);
    if (box && box->boxIdentifier() == *boxIdentifier) box->reloadData();
  }
}

void MTDashboardViewController::refreshData() {
  if (auto presenter = this->presenter()) presenter->eventRefreshDashboard();
}

int MTDashboardViewController::numberOfItems(ui::CollectionView&, int) {
  auto presenter = this->presenter();
  return presenter ? presenter->numberOfBoxes() : 0;
}

std::shared_ptr<ui::CollectionViewCell> MTDashboardViewController::cellForItem(ui::CollectionView& c, ui::IndexPath p) {
  auto presenter = this->presenter();
  auto box = presenter ? presenter->boxAtIndex(p.item()) : nullptr;
  auto cell = std::dynamic_pointer_cast<MTDashboardBoxCell>(
      c.dequeueReusableCell(box ? box->cellReuseIdentifier() : std::string(kBoxCellReuseIdentifier), p));
  if (cell) cell->setUpWithDashboardBox(box, presenter, itemSizeForIndexPath(p, c.frame().size), p);
  return cell;
}

std::optional<ui::Size> MTDashboardViewController::sizeForItem(ui::CollectionView& c, ui::IndexPath p) {
  return itemSizeForIndexPath(p, c.frame().size);
}
