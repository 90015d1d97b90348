/*
 * Shows one dashboard tile inside a strip cell and answers for its look. Set-up asks the presenter
 * for the tile's view controller, puts that controller's view into a container filling the cell
 * and takes the former tile's view out. The icon, titles and pager colours are read through the
 * controller held here, so they follow the tile last set up.
 */
#include "Source/dashboard/Tablet/MTDashboardBoxTileCell.h"

#include "Source/dashboard/Data/MTDashboardBoxTileDO.h"
#include "Source/dashboard/Module/MTDashboardPresenter.h"
#include "Source/dashboard/Module/MTDashboardTileViewProtocol.h"
#include "Source/shell/module/KVViewController.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/ViewController.h"

// The container is built here and not in the constructor, while set-up uses it unchecked, so a
// cell has to come from this method.
std::shared_ptr<MTDashboardBoxTileCell> MTDashboardBoxTileCell::create() {
  auto cell = std::make_shared<MTDashboardBoxTileCell>();
  cell->containerView_ = std::make_shared<ui::View>();
  cell->containerView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  cell->contentView()->addSubview(cell->containerView_);
  return cell;
}

std::shared_ptr<MTDashboardTileViewProtocol> MTDashboardBoxTileCell::tile() const {
  return std::dynamic_pointer_cast<MTDashboardTileViewProtocol>(viewController_);
}

void MTDashboardBoxTileCell::setUpWithDashboardBoxTile(const std::shared_ptr<MTDashboardBoxTileDO>& tile,
                                                       const std::shared_ptr<MTDashboardPresenter>& presenter) {
  tileIdentifier_ = tile ? tile->identifier() : std::string();
  presenter_ = presenter;
  // Holds the old controller past the assignment below, so that its view can still be detached
  // once the new one is in place.
  auto previous = viewController_;
  viewController_ = presenter && tile ? presenter->viewForTile(tile) : nullptr;
  containerView_->setFrame(contentView()->bounds());
  containerView_->setBackgroundColor(ui::Color::clear());
  if (viewController_) {
    auto tileView = viewController_->view();
    tileView->setBackgroundColor(ui::Color::clear());
    tileView->setFrame(containerView_->bounds());
    tileView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    tileView->setTranslatesAutoresizingMaskIntoConstraints(true);
    // A view already in this container means the same controller came back: it refills its data,
    // with no repeated appearance hooks.
    if (tileView->superview().get() == containerView_.get()) {
      if (auto screen = std::dynamic_pointer_cast<KVViewController>(viewController_)) screen->fillData();
    } else {
      containerView_->addSubview(tileView);
      // The tile is not a child controller: its appearance hooks run here, once it is placed.
      viewController_->beginAppearanceTransition(true, false);
      viewController_->endAppearanceTransition();
    }
  }
  // The old view is removed only while it still sits in this container; if another cell has taken
  // it since, removing it would blank that cell. isViewLoaded() is tested first because view()
  // would load a view merely to discard it.
  if (previous && previous != viewController_ && previous->isViewLoaded() &&
      previous->view()->superview().get() == containerView_.get()) {
    previous->view()->removeFromSuperview();
  }
  // The container and the tile's view are made clear above, which lets this white, or the gray of
  // a selected cell, show behind the tile.
  auto background = std::make_shared<ui::View>();
  background->setBackgroundColor(ui::Color::white());
  setBackgroundView(background);
  auto selected = std::make_shared<ui::View>();
  selected->setBackgroundColor(UIColorMerchant::MTBoxSelectionGrayColor());
  setSelectedBackgroundView(selected);
}

void MTDashboardBoxTileCell::setHighlighted(bool highlighted) {
  ui::CollectionViewCell::setHighlighted(highlighted);
  if (auto delegate = delegate_.lock()) delegate->dashboardBoxTileCell(*this, highlighted);
}

std::shared_ptr<ui::Image> MTDashboardBoxTileCell::preferredIconImage() const {
  auto t = tile();
  return t ? t->preferredIconImage() : nullptr;
}
std::optional<std::string> MTDashboardBoxTileCell::preferredDescriptionTitle() const {
  auto t = tile();
  return t ? t->preferredDescriptionTitle() : std::nullopt;
}
std::optional<std::string> MTDashboardBoxTileCell::preferredGroupTitle() const {
  auto t = tile();
  return t ? t->preferredGroupTitle() : std::nullopt;
}
ui::Color MTDashboardBoxTileCell::preferredTilePagerColor() const {
  // With no tile, or a tile that names no colour, the result is the light gray, so callers need
  // not handle a missing value.
  auto t = tile();
  auto color = t ? t->preferredTilePagerColor() : std::nullopt;
  return color.value_or(UIColorMerchant::MTLightGrayColor());
}
ui::Color MTDashboardBoxTileCell::preferredTilePagerIndicatorColor() const {
  auto t = tile();
  auto color = t ? t->preferredTilePagerIndicatorColor() : std::nullopt;
  return color.value_or(UIColorMerchant::MTKolvaneGreenColor());
}
