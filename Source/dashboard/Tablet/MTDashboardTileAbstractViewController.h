#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Source/dashboard/Module/MTDashboardTileViewProtocol.h"
#include "Source/shell/module/MTAbstractViewController.h"
#include "platform/ui/Label.h"

class MTDashboardTilePresenter;

namespace ui {
class ActivityIndicatorView;
}

// The base of every tablet tile: a small loading indicator in the top right corner, the record
// of the infos already shown (a first showing animates, a repeated one does not) and the tile
// presenter (held strongly; the presenter holds the tile weakly).
class MTDashboardTileAbstractViewController : public MTAbstractViewController, public MTDashboardTileViewProtocol {
 public:
  std::shared_ptr<MTDashboardTilePresenter> presenter() const;

  // True for a placeholder and for an info shown before; a new info is recorded.
  bool hasAlreadyBeenPresented(const std::shared_ptr<MTDashboardInfoDO>& info);
  void viewDidLoad() override;
  void didReceiveMemoryWarning() override;

  void loadingData(bool loading) override;
  void fillData() override;
  void showError(const MTAbstractError&) override {}
  std::optional<ui::Color> preferredTilePagerColor() const override { return std::nullopt; }

  const std::shared_ptr<ui::ActivityIndicatorView>& loadingIndicator() const { return loadingIndicator_; }

 private:
  std::set<const MTDashboardInfoDO*> presented_;
  // Keeps the shown infos alive so that an address is never taken for another info's.
  std::set<std::shared_ptr<MTDashboardInfoDO>> presentedInfos_;
  std::shared_ptr<ui::ActivityIndicatorView> loadingIndicator_;
};
