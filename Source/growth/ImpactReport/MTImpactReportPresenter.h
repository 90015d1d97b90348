#pragma once

#include <optional>
#include <string>

#include "Source/growth/ImpactReport/ImpactReportInteractor.h"
#include "Source/growth/ImpactReport/ImpactReportProtocols.h"
#include "Source/shell/module/MTPresenter.h"
#include "platform/ui/ViewController.h"
#include "Source/shell/router/MTRouterModules.h"

// The impact report module: all deals (from the menu and the dashboard) or one deal (from the
// deal detail), opened on a tab. The report is asked for once, when the screen has loaded.
class MTImpactReportPresenter
    : public MTPresenter<MTImpactReportPresenter, ImpactReportViewProtocol, ImpactReportInteractorInputProtocol>,
      public ImpactReportPresenterProtocol,
      public ImpactReportInteractorOutputProtocol,
      public MTFeatureRefreshProtocol,
      public MTImpactReportTabProtocol {
 public:
  using Interactor = ImpactReportInteractor;
  static constexpr const char* kClassName = "MTImpactReportPresenter";

  static std::optional<std::string> defaultStoryboardName() { return "ImpactReport"; }
  std::string className() const override { return kClassName; }
  static void registerModule();

  // ImpactReportPresenterProtocol
  void eventViewReady() override;
  int defaultTab() const override { return defaultTab_; }
  // Anything but week and month opens on the day tab. Also how the dashboard's impact card,
  // which knows only the router's protocol, passes the card's period.
  void setDefaultTab(int tab) override { defaultTab_ = (tab < 0 || tab > 2) ? static_cast<int>(ImpactReportTimeSlot::day) : tab; }

  // ImpactReportInteractorOutputProtocol
  void didRequestImpactReport(const std::shared_ptr<ImpactReportDO>& report) override;
  void didFailRequestImpactReport(const MTAbstractError& error) override;

  // MTFeatureRefreshProtocol: the deal (none: all deals).
  std::optional<std::string> dealUUID() const override { return dealUUID_; }
  void setDealUUID(const std::string& uuid) override { dealUUID_ = uuid; }
  void setDealUUID(const std::optional<std::string>& uuid) { dealUUID_ = uuid; }
  // The tab to open on, as an opener that only knows the router's protocol sets it.
  void setInitialSegment(int segment) override { setDefaultTab(segment); }

 private:
  std::optional<std::string> dealUUID_;
  int defaultTab_ = static_cast<int>(ImpactReportTimeSlot::day);
};
