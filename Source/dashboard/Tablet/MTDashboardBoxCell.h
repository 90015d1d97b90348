#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/dashboard/Tablet/MTDashboardBoxTileCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"

class MTDashboardBoxDO;
class MTDashboardPresenter;

// One box of the tablet grid: a horizontally paged strip of tiles with page dots, an icon, a
// title (the description button) and a subtitle (the group label), all dressed by the tile in
// view. Taps open the box's feature; swipes are reported; the tile in view survives reuse.
class MTDashboardBoxCell : public ui::CollectionViewCell,
                           public ui::CollectionViewDataSource,
                           public ui::CollectionViewDelegate,
                           public MTDashboardBoxTileCellDelegate {
 public:
  static constexpr const char* kTileCellReuseIdentifier = "ruid_MTDashboardBoxTileCell";
  static std::shared_ptr<MTDashboardBoxCell> create();
  using ui::CollectionViewCell::CollectionViewCell;
  ~MTDashboardBoxCell() override;

  void setUpWithDashboardBox(const std::shared_ptr<MTDashboardBoxDO>& box,
                             const std::shared_ptr<MTDashboardPresenter>& presenter, ui::Size size,
                             ui::IndexPath indexPath);
  void invalidateCollectionViewLayoutToSize(ui::Size size);
  void reloadData();
  void pageControlAction();
  void prepareForReuse() override;
  void layoutSubviews() override;

  // The strip's data source and delegate.
  int numberOfItems(ui::CollectionView& c, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& c, ui::IndexPath p) override;
  void didSelectItem(ui::CollectionView& c, ui::IndexPath p) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& s) override;
  void scrollViewDidEndDragging(ui::ScrollView& s, bool willDecelerate) override;
  void dashboardBoxTileCell(MTDashboardBoxTileCell& cell, bool highlighted) override;

  // The leftmost strip cell that overlaps the strip's visible part; 0 when none.
  int visibleTileIndex();

  const std::string& boxIdentifier() const { return boxIdentifier_; }
  ui::IndexPath indexPath() const { return indexPath_; }
  const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<ui::PageControl>& pageControl() const { return pageControl_; }
  const std::shared_ptr<ui::ImageView>& iconImageView() const { return iconImageView_; }
  const std::shared_ptr<ui::Button>& descriptionButton() const { return descriptionButton_; }
  const std::shared_ptr<ui::Label>& groupLabel() const { return groupLabel_; }
  double pageControlWidth() const { return pageControlWidth_; }
  ui::EdgeInsets collectionViewInsets() const { return collectionViewInsets_; }

 private:
  void setUpPageControlWithBox(const std::shared_ptr<MTDashboardBoxDO>& box);
  void customizeForVisibleCell();
  void customizeForTileCell(const std::shared_ptr<MTDashboardBoxTileCell>& cell);
  void scrollToTileAtIndex(int index, bool animated);
  void applyTileSize(ui::Size size);
  std::shared_ptr<MTDashboardBoxCell> self();

  std::weak_ptr<MTDashboardPresenter> presenter_;
  std::string boxIdentifier_;
  ui::IndexPath indexPath_{0, 0};
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::CollectionViewFlowLayout> stripLayout_;
  std::shared_ptr<ui::PageControl> pageControl_;
  std::shared_ptr<ui::ImageView> iconImageView_;
  std::shared_ptr<ui::Button> descriptionButton_;
  std::shared_ptr<ui::Label> groupLabel_;
  double pageControlWidth_ = 0;
  // The strip's place inside the cell.
  ui::EdgeInsets collectionViewInsets_{40, 10, 40, 10};
};
