#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/deals/DealList/DealListDelegate.h"
#include "Source/deals/DealList/DealListInteractor.h"
#include "Source/deals/DealList/DealListProtocols.h"
#include "Source/shell/module/MTAbstractListPresenter.h"

// The campaign picker: the merchant's deals by title, page by page, with a check mark on the
// chosen one. The voucher filter opens it:
//
//   auto picker = DealListPresenter::presenterWithConfiguredDependencies();
//   picker->setPreselectedDeal(criteria.customCampaignUUID);   // or nothing
//   picker->setDelegate(filterPresenter);                      // held weakly
//   picker->presentViewFromViewController(filterScreen, MTPresentationStylePush);
//
// When the merchant goes back, the delegate gets dealListDidReturnWithCampaign with the UUID of
// the deal carrying the check mark (nothing when no loaded deal carries it). The check mark
// follows the deal, not the row: a refresh that moves the deal moves the mark with it.
class DealListPresenter
    : public MTListPresenter<DealListPresenter, DealListViewProtocol, DealListInteractorInputProtocol>,
      public virtual DealListPresenterProtocol,
      public virtual DealListErrorRecovererProtocol {
 public:
  using Interactor = DealListInteractor;
  static constexpr const char* kContentKey = "defaultDealListContentKey";
  static constexpr const char* kStoryboardName = "DealList";

  static std::optional<std::string> defaultStoryboardName() { return std::string(kStoryboardName); }
  std::string className() const override { return "DealListPresenter"; }
  // The picker's scene, and the presenter under its class name for the router.
  static void registerModule();

  void setPreselectedDeal(const std::optional<std::string>& dealUUID) { preselectedDealId_ = dealUUID; }
  const std::optional<std::string>& preselectedDealId() const override { return preselectedDealId_; }
  void setDelegate(const std::shared_ptr<DealListDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<DealListDelegate> delegate() const { return delegate_.lock(); }

  // DealListPresenterProtocol
  void eventViewReady() override;
  std::optional<ui::IndexPath> indexPathForDeal(const std::optional<std::string>& dealUUID) override;
  void eventViewDidReturnWithCampaign(const std::string& campaignUUID) override;
  // The row of the preselected campaign, when loaded.
  std::optional<ui::IndexPath> preselectedIndexPath();

  // DealListErrorRecovererProtocol
  void eventRequestDeals() override;

 private:
  std::optional<std::string> preselectedDealId_;
  std::weak_ptr<DealListDelegate> delegate_;
};
