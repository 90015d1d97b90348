#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "Source/dashboard/Module/MTDashboardInteractor.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "platform/foundation/NotificationCenter.h"

class MTDashboardBoxDO;
class MTDashboardBoxTileDO;
class MTDashboardTilePresenter;
class MTDashboardViewProtocol;

// The tablet dashboard module: answers the grid about boxes and tiles, keeps one tile presenter
// per tile and each box's visible page for the current load, and orders the loads: the boxes at
// once, then the six requests whose answers reload their own box.
class MTDashboardPresenter : public MTAbstractPresenter, public MTDashboardInteractorOutputProtocol {
 public:
  static constexpr const char* kFloatingButtonOptionsDidChangeNotification =
      "MTFloatingButtonOptionsDidChangeNotification";
  static constexpr const char* kMerchantFeaturesDidChangeKey = "MTMerchantFeaturesDidChangeKey";

  static std::optional<std::string> defaultStoryboardName() { return "MTDashboard"; }
  std::optional<std::string> storyboardName() const override { return defaultStoryboardName(); }
  std::string className() const override { return "MTDashboardPresenter"; }

  // Builds and links the module and starts an ordinary load before any view exists.
  static std::shared_ptr<MTDashboardPresenter> presenterWithConfiguredDependencies();
  MTDashboardPresenter();
  ~MTDashboardPresenter() override;

  std::shared_ptr<MTDashboardViewProtocol> view() const { return view_.lock(); }
  void setView(const std::shared_ptr<ui::ViewController>& view) override;
  const std::shared_ptr<MTDashboardInteractor>& interactor() const { return interactor_; }

  bool shouldShowActionView() const override { return true; }
  int numberOfBoxes() const;
  std::shared_ptr<MTDashboardBoxDO> boxAtIndex(int index);
  std::shared_ptr<MTDashboardBoxDO> boxForIdentifier(const std::string& identifier) const;
  int numberOfTilesInBox(const std::string& box) const;
  std::shared_ptr<MTDashboardBoxTileDO> tileInBox(const std::string& box, int index) const;
  std::shared_ptr<ui::ViewController> viewForTile(const std::shared_ptr<MTDashboardBoxTileDO>& tile);
  void storeFirstVisibleTileIndex(int index, const std::optional<std::string>& box);
  int restoreFirstVisibleTileIndexInBox(const std::string& box) const;
  void eventDidSelectBox(const std::string& box);
  void eventRefreshDashboard();

  // The live tile presenter of a tile, if any (tests).
  std::shared_ptr<MTDashboardTilePresenter> tilePresenterForIdentifier(const std::string& identifier) const;

 private:
  void requestDashboardBoxes(bool force);
  void merchantFeaturesChanged();
  std::shared_ptr<MTDashboardTilePresenter> tilePresenterForTile(const std::shared_ptr<MTDashboardBoxTileDO>& tile);
  void reload(const std::optional<std::string>& box);

  std::weak_ptr<MTDashboardViewProtocol> view_;
  std::shared_ptr<MTDashboardInteractor> interactor_;
  // The current load's remembered pages ("index-<box>") and live tile presenters ("presenter-<tile>").
  std::map<std::string, int> indexCache_;
  std::map<std::string, std::shared_ptr<MTDashboardTilePresenter>> presenterCache_;
  std::unordered_map<std::string, std::weak_ptr<MTDashboardTilePresenter>> tilePresentersMap_;
  foundation::ObserverToken merchantFeaturesObserver_{};
};
