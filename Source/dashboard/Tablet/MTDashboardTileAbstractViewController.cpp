/*
 * Gives tablet tiles their shared behaviour: a loading spinner, a memory of infos already shown,
 * and a refill that goes through the tile presenter. The spinner exists once the view has loaded,
 * while the memory lasts until a memory warning empties it.
 */
#include "Source/dashboard/Tablet/MTDashboardTileAbstractViewController.h"

#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/Module/MTDashboardTilePresenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/LayoutConstraint.h"

std::shared_ptr<MTDashboardTilePresenter> MTDashboardTileAbstractViewController::presenter() const {
  return std::dynamic_pointer_cast<MTDashboardTilePresenter>(modulePresenter());
}

// Infos are matched by address, not content. For a new info the first call gives false and the
// second true; after a memory warning it counts as new again. A null info gives false and is not
// recorded.
bool MTDashboardTileAbstractViewController::hasAlreadyBeenPresented(const std::shared_ptr<MTDashboardInfoDO>& info) {
  if (info && info->isPlaceholder()) return true;
  if (info && presented_.count(info.get())) return true;
  if (info) {
    presented_.insert(info.get());
    presentedInfos_.insert(info);
  }
  return false;
}

void MTDashboardTileAbstractViewController::viewDidLoad() {
  MTAbstractViewController::viewDidLoad();
  loadingIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  loadingIndicator_->setHidesWhenStopped(true);
  loadingIndicator_->setTranslatesAutoresizingMaskIntoConstraints(false);
  view()->addSubview(loadingIndicator_);
  const std::map<std::string, std::shared_ptr<ui::View>> views{{"indicator", loadingIndicator_}};
  ui::LayoutConstraint::activate(ui::LayoutConstraint::constraintsWithVisualFormat("V:|-8-[indicator]", 0, {}, views));
  ui::LayoutConstraint::activate(ui::LayoutConstraint::constraintsWithVisualFormat("H:[indicator]-8-|", 0, {}, views));
}

void MTDashboardTileAbstractViewController::didReceiveMemoryWarning() {
  MTAbstractViewController::didReceiveMemoryWarning();
  // Both sets are emptied together: an address left in presented_ without its owner could later
  // match a different info allocated at the same place.
  presented_.clear();
  presentedInfos_.clear();
}

void MTDashboardTileAbstractViewController::loadingData(bool loading) {
  // A call before viewDidLoad() is dropped, not remembered.
  if (!loadingIndicator_) return;
  if (loading) {
    loadingIndicator_->startAnimating();
  } else {
    loadingIndicator_->stopAnimating();
  }
}

void MTDashboardTileAbstractViewController::fillData() {
  if (auto presenter = this->presenter()) presenter->eventReloadDisplays();
}
