/*
 * Passes the picker screen's events on: a ready view asks for content under kContentKey, row
 * lookups go to the interactor, and the chosen campaign goes to the delegate.
 */
#include "Source/deals/DealList/DealListPresenter.h"

#include "Source/deals/DealList/DealListViewController.h"
#include "Source/shell/router/MTRouterModules.h"

void DealListPresenter::registerModule() {
  DealListViewController::registerStoryboard();
  MTRouterModules::registerPresenterClass("DealListPresenter",
                                          [] { return DealListPresenter::presenterWithConfiguredDependencies(); });
}

void DealListPresenter::eventViewReady() { eventShowContentForKeys({kContentKey}); }

std::optional<ui::IndexPath> DealListPresenter::indexPathForDeal(const std::optional<std::string>& dealUUID) {
  auto input = interactor();
  // Without an interactor the answer is nothing, the same as for a deal that is not loaded.
  return input ? input->preselectedIndexPath(dealUUID) : std::nullopt;
}

std::optional<ui::IndexPath> DealListPresenter::preselectedIndexPath() { return indexPathForDeal(preselectedDealId_); }

void DealListPresenter::eventViewDidReturnWithCampaign(const std::string& campaignUUID) {
  // The delegate is held weakly and may be gone by now; the choice is then dropped.
  if (auto target = delegate()) target->dealListDidReturnWithCampaign(campaignUUID);
}

void DealListPresenter::eventRequestDeals() { eventNeedsMoreData(true, std::string(kContentKey)); }
