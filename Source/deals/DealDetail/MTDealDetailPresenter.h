#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/deals/DealDetail/DealDetailInteractor.h"
#include "Source/deals/DealDetail/DealDetailProtocols.h"
#include "Source/deals/Tracking/DealDetailTracker.h"
#include "Source/shell/module/MTPresenter.h"
#include "Source/shell/router/MTRouterModules.h"

// One of the merchant's deals: shows the stored deal at once, then the back end's answer with
// the options, and opens the deal's vouchers, the raising of its cap and its impact report (the
// modules registered under "VoucherListPresenter", "MTCapIncreasePresenter" and
// "MTImpactReportPresenter", given the deal through MTFeatureRefreshProtocol::setDealUUID).
class MTDealDetailPresenter
    : public MTPresenter<MTDealDetailPresenter, DealDetailViewProtocol, DealDetailInteractorInputProtocol>,
      public DealDetailPresenterProtocol,
      public DealDetailInteractorOutputProtocol,
      public MTFeatureRefreshProtocol {
 public:
  using Interactor = DealDetailInteractor;
  static constexpr const char* kStoryboardName = "DealDetail";

  static std::optional<std::string> defaultStoryboardName() { return std::string(kStoryboardName); }
  std::string className() const override { return "MTDealDetailPresenter"; }
  static void registerModule();

  // Identifiers come from links too: only a UUID-shaped one is taken, anything else is ignored.
  std::optional<std::string> dealUUID() const override { return dealUUID_; }
  void setDealUUID(const std::string& uuid) override;
  void clearDealUUID() { dealUUID_.reset(); }
  static bool isDealIdentifier(const std::string& text);

  // DealDetailPresenterProtocol (eventViewReady also for the router's refresh)
  void eventViewReady() override;
  void eventShowVouchers() override;
  void eventSalesCap() override;
  void eventShowImpactReport() override;
  void dismissSalesCap();

  // DealDetailInteractorOutputProtocol
  void didReceiveDeal(const std::shared_ptr<DealDetailDO>& deal) override;
  void didFailRequestDeal(const MTAbstractError& error) override;

  // Fills the deal's and its options' texts in place.
  static void formatDeal(DealDetailDO& deal);

  const DealDetailTracker& tracker() const { return tracker_; }

 private:
  std::shared_ptr<MTAbstractPresenter> followUp(const std::string& presenterClass) const;

  std::optional<std::string> dealUUID_;
  DealDetailTracker tracker_;
  std::weak_ptr<ui::ViewController> salesCapModal_;
};

// The name the newer modules use.
using DealDetailPresenter = MTDealDetailPresenter;
