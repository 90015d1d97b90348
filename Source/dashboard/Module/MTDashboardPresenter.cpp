/*
 * Loads the dashboard's boxes, then starts the requests that fill them, and tells the view which
 * box to reload as answers come in. It also creates and keeps the tile presenters, remembers the
 * tile each box was scrolled to, and turns a tap on a box into tracking and navigation. A refresh
 * drops these caches before asking again. Callbacks hold the presenter weakly, so a late answer
 * does not keep it alive.
 */
#include "Source/dashboard/Module/MTDashboardPresenter.h"

#include "Source/dashboard/Data/MTDashboardBoxDO.h"
#include "Source/dashboard/Data/MTDashboardBoxTileDO.h"
#include "Source/dashboard/Data/MTDashboardDataManager.h"
#include "Source/dashboard/Data/MTDashboardTileClass.h"
#include "Source/dashboard/Module/MTDashboardTilePresenter.h"
#include "Source/dashboard/Module/MTDashboardViewProtocol.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/shell/router/MTObservation.h"
#include "Source/tracking/Tracking.h"
#include "platform/ui/ViewController.h"

std::shared_ptr<MTDashboardPresenter> MTDashboardPresenter::presenterWithConfiguredDependencies() {
  // The set-up happens here and not in the constructor because requestDashboardBoxes calls
  // shared_from_this, which needs an owning shared pointer. The interactor gets only a weak
  // pointer back, which avoids an ownership cycle.
  auto presenter = std::make_shared<MTDashboardPresenter>();
  presenter->interactor_ = std::make_shared<MTDashboardInteractor>(MTDashboardDataManager::sharedDataManager());
  presenter->interactor_->setPresenter(std::static_pointer_cast<MTDashboardInteractorOutputProtocol>(presenter));
  std::weak_ptr<MTDashboardPresenter> weak = presenter;
  presenter->merchantFeaturesObserver_ =
      mt_observation::add(kMerchantFeaturesDidChangeKey, [weak](const foundation::Notification&) {
        if (auto self = weak.lock()) self->merchantFeaturesChanged();
      });
  presenter->requestDashboardBoxes(false);
  return presenter;
}

MTDashboardPresenter::MTDashboardPresenter() = default;

MTDashboardPresenter::~MTDashboardPresenter() { mt_observation::remove(merchantFeaturesObserver_); }

void MTDashboardPresenter::setView(const std::shared_ptr<ui::ViewController>& view) {
  MTAbstractPresenter::setView(view);
  // The cast gives null for a controller that does not implement MTDashboardViewProtocol.
  view_ = std::dynamic_pointer_cast<MTDashboardViewProtocol>(view);
}

void MTDashboardPresenter::merchantFeaturesChanged() {
  // Outside admin mode a change of features does not trigger a reload.
  if (KVConfigurationManager::sharedMananger().isUserInAdminMode()) requestDashboardBoxes(true);
}

void MTDashboardPresenter::reload(const std::optional<std::string>& box) {
  if (auto view = this->view()) view->reloadData(box);
}

void MTDashboardPresenter::requestDashboardBoxes(bool force) {
  // Forgets scroll positions and tile presenters together, so after a refresh boxes open at their
  // first tile and tiles get new presenters.
  indexCache_.clear();
  presenterCache_.clear();
  tilePresentersMap_.clear();
  // The box load answers within the call; should it ever answer later, it writes to shared
  // state, never to this frame.
  auto boxesAnswer = std::make_shared<bool>(false);
  std::weak_ptr<MTDashboardPresenter> weak = std::static_pointer_cast<MTDashboardPresenter>(shared_from_this());
  interactor_->requestDashboardBoxes(force, [boxesAnswer, weak](std::nullptr_t, bool ok, const auto&) {
    *boxesAnswer = ok;
    if (auto self = weak.lock(); self && ok) self->reload(std::nullopt);
  });
  // Read once, directly after the call. An answer that came later would still reload the view, but
  // the requests below would keep treating the box load as failed.
  const bool boxesOk = *boxesAnswer;
  // The callbacks capture this copy, so the interactor outlives the presenter while a request
  // still holds it.
  auto interactor = interactor_;
  auto reloader = [weak](const char* box) {
    // Takes any arguments, so one helper serves both the completion with two and the page handler
    // with three. The box pointer refers to a string literal and stays valid however late the
    // answer comes.
    return [weak, box](auto&&...) {
      if (auto self = weak.lock()) self->reload(std::string(box));
    };
  };
  // The box reloads even when this request fails. Further pages are asked for only after the last
  // payment has answered, and only if the boxes loaded; each page then reloads the box again.
  interactor->requestLastPaymentWithOnCompletion([weak, interactor, boxesOk, reloader](bool, const auto&) {
    auto self = weak.lock();
    if (!self) return;
    self->reload(std::string(kDashboardBoxPayments));
    if (boxesOk) interactor->requestPaymentsPages(reloader(kDashboardBoxPayments), reloader(kDashboardBoxPayments));
  });
  // Same order as for payments: first the summary, then the pages of redemptions.
  interactor->requestSummaryWithOnCompletion([weak, interactor, boxesOk, reloader](bool, const auto&) {
    auto self = weak.lock();
    if (!self) return;
    self->reload(std::string(kDashboardBoxDealHistory));
    if (boxesOk) {
      interactor->requestRedemptionsPages(reloader(kDashboardBoxDealHistory), reloader(kDashboardBoxDealHistory));
    }
  });
  interactor->requestSurveyWithOnCompletion([weak, boxesOk](bool, const auto&) {
    if (auto self = weak.lock(); self && boxesOk) self->reload(std::string(kDashboardBoxReviews));
  });
  // The month's sales are requested only once the week's have answered, whatever the result; both
  // reload the same box.
  interactor->requestThisWeekSales([weak, interactor, reloader](bool, const auto&) {
    auto self = weak.lock();
    if (!self) return;
    self->reload(std::string(kDashboardBoxSales));
    interactor->requestThisMonthSales(reloader(kDashboardBoxSales));
  });
  interactor->requestImpactReport(reloader(kDashboardBoxImpactReport));
  interactor->requestPendingBookings([weak](bool ok) {
    auto self = weak.lock();
    if (self && ok) {
      // The any holds a shared pointer to this presenter, so a listener that unwraps it must ask
      // for exactly that type.
      foundation::NotificationCenter::defaultCenter().post(kFloatingButtonOptionsDidChangeNotification,
                                                           std::any(self));
    }
  });
}

int MTDashboardPresenter::numberOfBoxes() const { return interactor_->numberOfBoxes(); }

std::shared_ptr<MTDashboardBoxDO> MTDashboardPresenter::boxAtIndex(int index) {
  auto box = interactor_->boxAtIndex(index);
  if (!box) return box;
  box->setAbsoluteSize(box->isWeighty() ? ui::Size{2, 1} : ui::Size{1, 1});
  box->setCellReuseIdentifier("ruid_MTDashboardBoxCell");
  const int restored = restoreFirstVisibleTileIndexInBox(box->identifier());
  // The box may have fewer tiles than when the index was stored. A stored 3 in a box that now has
  // 3 tiles is past the end and falls back to 0, as does any index in an empty box.
  box->setFirstVisibleTileIndex(restored < interactor_->numberOfTilesInBox(box->identifier()) ? restored : 0);
  return box;
}

std::shared_ptr<MTDashboardBoxDO> MTDashboardPresenter::boxForIdentifier(const std::string& identifier) const {
  return interactor_->boxForIdentifier(identifier);
}

int MTDashboardPresenter::numberOfTilesInBox(const std::string& box) const { return interactor_->numberOfTilesInBox(box); }

std::shared_ptr<MTDashboardBoxTileDO> MTDashboardPresenter::tileInBox(const std::string& box, int index) const {
  auto tile = interactor_->tileInBox(box, index);
  if (tile) tile->setCellReuseIdentifier("ruid_MTDashboardBoxTileCell");
  return tile;
}

std::shared_ptr<ui::ViewController> MTDashboardPresenter::viewForTile(const std::shared_ptr<MTDashboardBoxTileDO>& tile) {
  auto presenter = tilePresenterForTile(tile);
  if (!presenter) return nullptr;
  // An existing view is reused, so asking twice for a tile does not build a second controller
  // while the first is still held.
  if (auto view = presenter->viewController()) return view;
  return presenter->prepareViewForPresentation();
}

std::shared_ptr<MTDashboardTilePresenter> MTDashboardPresenter::tilePresenterForTile(
    const std::shared_ptr<MTDashboardBoxTileDO>& tile) {
  if (!tile) return nullptr;
  std::shared_ptr<MTDashboardTilePresenter> presenter;
  // The map holds weak pointers, so an entry may be found whose presenter is already gone; it is
  // then created anew and the entry replaced.
  if (auto it = tilePresentersMap_.find(tile->identifier()); it != tilePresentersMap_.end()) presenter = it->second.lock();
  if (!presenter) {
    presenter = MTDashboardTilePresenter::presenterWithConfiguredDependencies(tile);
    tilePresentersMap_[tile->identifier()] = presenter;
  }
  // Set on every call, since a reused presenter may still carry the weight from an earlier layout.
  presenter->setTileIsWeighty(tile->isWeighty());
  // This is the owning reference. Without it, a new presenter could vanish as soon as the caller
  // let go, leaving only the weak entry.
  presenterCache_["presenter-" + tile->identifier()] = presenter;
  return presenter;
}

// Only looks up: it returns null for a tile whose presenter was not created or has expired.
std::shared_ptr<MTDashboardTilePresenter> MTDashboardPresenter::tilePresenterForIdentifier(
    const std::string& identifier) const {
  auto it = tilePresentersMap_.find(identifier);
  return it == tilePresentersMap_.end() ? nullptr : it->second.lock();
}

void MTDashboardPresenter::storeFirstVisibleTileIndex(int index, const std::optional<std::string>& box) {
  if (!box) return;
  // A negative index clears the stored position, so the next restore answers 0.
  if (index < 0) {
    indexCache_.erase("index-" + *box);
  } else {
    indexCache_["index-" + *box] = index;
  }
}

int MTDashboardPresenter::restoreFirstVisibleTileIndexInBox(const std::string& box) const {
  auto it = indexCache_.find("index-" + box);
  return it == indexCache_.end() ? 0 : it->second;
}

void MTDashboardPresenter::eventDidSelectBox(const std::string& box) {
  struct Target {
    const char* box;
    const char* action;
    std::size_t module;
  };
  // Deal history and sales lead to the same module, 1, but report different actions.
  static constexpr Target kTargets[] = {{kDashboardBoxDealHistory, "REDEMPTION_CLICK", 1},
                                        {kDashboardBoxPayments, "PAYMENT_CLICK", 3},
                                        {kDashboardBoxReviews, "FEEDBACK_CLICK", 2},
                                        {kDashboardBoxSales, "SALES_CLICK", 1},
                                        {kDashboardBoxImpactReport, "IMPACT_CLICK", 4}};
  // A box that matches no target keeps module 0, which is still presented below, though without a
  // tracking event.
  std::size_t module = 0;
  for (const auto& target : kTargets) {
    if (box == target.box) {
      Tracking::GASendEventWithCategory("DASHBOARD", target.action, std::nullopt, std::nullopt);
      module = target.module;
    }
  }
  // The shared router may be of another type, in which case the cast gives null and nothing is
  // presented; the tracking event has been sent by then.
  if (auto router = std::dynamic_pointer_cast<MTFeatureRouter>(MTFeatureRouterProtocol::sharedInstance())) {
    router->presentModuleWithIndex(module, true);
  }
}

// The forced load takes the same path as the first one, so it also resets scroll positions and
// tile presenters.
void MTDashboardPresenter::eventRefreshDashboard() { requestDashboardBoxes(true); }
