/*
 * Declares the strip cell that hosts a tile's view, and the interface through which it reports
 * highlighting. An owner creates the cell, sets a delegate and calls the set-up method with a tile
 * and a presenter; the preferred values then come from the controller this yields.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/CollectionView.h"

class MTDashboardBoxTileCell;
class MTDashboardBoxTileDO;
class MTDashboardPresenter;
class MTDashboardTileViewProtocol;

class MTDashboardBoxTileCellDelegate {
 public:
  virtual ~MTDashboardBoxTileCellDelegate() = default;
  virtual void dashboardBoxTileCell(MTDashboardBoxTileCell& cell, bool highlighted) = 0;
};

// Hosts one tile's view (not its controller) in a box's strip.
class MTDashboardBoxTileCell : public ui::CollectionViewCell {
 public:
  static std::shared_ptr<MTDashboardBoxTileCell> create();
  using ui::CollectionViewCell::CollectionViewCell;

  void setUpWithDashboardBoxTile(const std::shared_ptr<MTDashboardBoxTileDO>& tile,
                                 const std::shared_ptr<MTDashboardPresenter>& presenter);
  void setHighlighted(bool highlighted) override;

  std::shared_ptr<ui::Image> preferredIconImage() const;
  std::optional<std::string> preferredDescriptionTitle() const;
  std::optional<std::string> preferredGroupTitle() const;
  ui::Color preferredTilePagerColor() const;
  ui::Color preferredTilePagerIndicatorColor() const;

  void setDelegate(std::weak_ptr<MTDashboardBoxTileCellDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::string& tileIdentifier() const { return tileIdentifier_; }
  const std::shared_ptr<ui::ViewController>& viewController() const { return viewController_; }
  const std::shared_ptr<ui::View>& containerView() const { return containerView_; }

 private:
  std::shared_ptr<MTDashboardTileViewProtocol> tile() const;

  std::shared_ptr<ui::View> containerView_;
  // Weak because a box cell, which implements this interface, holds the strip its tile cells live
  // in; a strong pointer back would form a cycle.
  std::weak_ptr<MTDashboardBoxTileCellDelegate> delegate_;
  std::weak_ptr<MTDashboardPresenter> presenter_;
  std::string tileIdentifier_;
  // Held strongly, since the view in the container does not keep its controller alive. Null when
  // set-up got no tile or no presenter.
  std::shared_ptr<ui::ViewController> viewController_;
};
