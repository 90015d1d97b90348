#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/dashboard/Module/MTDashboardInteractor.h"
#include "Source/shell/module/MTAbstractPresenter.h"

class MTDashboardBoxTileDO;
class MTDashboardInfoDO;
class MTDashboardTileViewProtocol;

// The presenter of one tablet tile: makes the tile's view controller from its scene, asks for
// the tile's data and formats it (counts, percentage, money, dates, review wording, the sales
// chart's scale and texts) before the view gets it.
class MTDashboardTilePresenter : public MTAbstractPresenter, public MTDashboardInteractorOutputProtocol {
 public:
  static std::optional<std::string> defaultStoryboardName() { return "MTDashboard"; }
  std::optional<std::string> storyboardName() const override { return defaultStoryboardName(); }
  std::string className() const override { return "MTDashboardTilePresenter"; }

  static std::shared_ptr<MTDashboardTilePresenter> presenterWithConfiguredDependencies(
      const std::shared_ptr<MTDashboardBoxTileDO>& tile);

  bool tileIsWeighty() const { return tileIsWeighty_; }
  void setTileIsWeighty(bool weighty) { tileIsWeighty_ = weighty; }
  std::shared_ptr<MTDashboardTileViewProtocol> view() const { return view_.lock(); }
  void setView(const std::shared_ptr<ui::ViewController>& view) override;
  const std::shared_ptr<MTDashboardInteractor>& interactor() const { return interactor_; }
  const std::shared_ptr<MTDashboardBoxTileDO>& tile() const { return tile_; }
  const std::string& viewControllerIdentifier() const { return viewControllerIdentifier_; }
  const std::shared_ptr<MTDashboardInfoDO>& dashboardInfo() const { return dashboardInfo_; }

  std::shared_ptr<ui::ViewController> prepareViewForPresentation() override;
  void eventReloadDisplays();
  void eventRequestPages() {}
  bool isUSAPI() const;

  // The formatting, in place; the result is the same object.
  std::shared_ptr<MTDashboardInfoDO> formatInfoDO(const std::shared_ptr<MTDashboardInfoDO>& info) const;
  // Whole percent redeemed, in integer arithmetic: (redeemed × 100) / sold, 0 when nothing sold.
  static int percentageRedeemed(std::int64_t redeemed, std::int64_t sold);

 private:
  void formatRedemptions(MTDashboardInfoDO& info) const;
  void formatPayments(MTDashboardInfoDO& info) const;
  void formatReviews(MTDashboardInfoDO& info) const;
  void formatSales(MTDashboardInfoDO& info) const;

  bool tileIsWeighty_ = false;
  std::weak_ptr<MTDashboardTileViewProtocol> view_;
  std::shared_ptr<MTDashboardInteractor> interactor_;
  std::shared_ptr<MTDashboardBoxTileDO> tile_;
  std::string viewControllerIdentifier_;
  std::shared_ptr<MTDashboardInfoDO> dashboardInfo_;
};
