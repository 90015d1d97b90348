#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/dashboard/Module/MTDashboardViewProtocol.h"
#include "Source/shell/module/MTAbstractViewController.h"
#include "platform/ui/CollectionView.h"

class MTDashboardPresenter;

namespace ui {
class RefreshControl;
}

// The tablet dashboard: the boxes as a grid of 3 × 2 cells in landscape and 2 × 3 in portrait
// (a weighty box spans two columns), with pull to refresh.
class MTDashboardViewController : public MTAbstractViewController,
                                  public MTDashboardViewProtocol,
                                  public ui::CollectionViewDataSource,
                                  public ui::CollectionViewDelegate {
 public:
  static constexpr const char* kBoxCellReuseIdentifier = "ruid_MTDashboardBoxCell";
  ~MTDashboardViewController() override;

  std::shared_ptr<MTDashboardPresenter> presenter() const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator) override;
  std::optional<std::vector<std::string>> incompatibleFloatingActionButtonOptions() const override {
    return std::vector<std::string>{};
  }

  void reloadData(const std::optional<std::string>& boxIdentifier) override;
  void refreshData();

  // The size of the box at the path by the grid rule, for a grid of the given frame size.
  ui::Size itemSizeForIndexPath(ui::IndexPath path, ui::Size gridSize);

  int numberOfItems(ui::CollectionView& c, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& c, ui::IndexPath p) override;
  std::optional<ui::Size> sizeForItem(ui::CollectionView& c, ui::IndexPath p) override;
  std::optional<double> minimumLineSpacing(ui::CollectionView&, int) override { return 0.0; }
  std::optional<double> minimumInteritemSpacing(ui::CollectionView&, int) override { return 0.0; }

  const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<ui::RefreshControl>& refreshControl() const { return refreshControl_; }

 private:
  void invalidateLayout();

  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::RefreshControl> refreshControl_;
  ui::Size laidOutSize_{0, 0};
};
