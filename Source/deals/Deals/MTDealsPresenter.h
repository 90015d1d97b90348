#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "Source/deals/Deals/MTDealsInteractor.h"
#include "Source/deals/Deals/MTDealsProtocols.h"
#include "Source/shell/module/MTAbstractListPresenter.h"
#include "Source/shell/router/MTRouterModules.h"

// The campaigns screen's presenter: one list ("default") of the merchant's deals by year. It
// opens a deal's detail, and the voucher list from the shortcut.
class MTDealsPresenter : public MTListPresenter<MTDealsPresenter, MTDealsViewProtocol, MTDealsInteractorInputProtocol>,
                         public virtual MTDealsPresenterProtocol,
                         public MTFeatureRefreshProtocol {
 public:
  using Interactor = MTDealsInteractor;
  static constexpr const char* kContentKey = "default";
  static constexpr const char* kStoryboardName = "MTDeals";

  static std::optional<std::string> defaultStoryboardName() { return std::string(kStoryboardName); }
  std::string className() const override { return "MTDealsPresenter"; }
  static void registerModule();

  // Shows the list (which asks for page 1), then runs the block.
  void preparePresenterWithViewPresentationBlock(PresentationBlock block) override;
  // Goes through the preparation above, so that the list loads however the screen is opened.
  void presentViewFromViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                     MTPresentationStyle style, std::function<void()> completion = {}) override;

  // MTDealsPresenterProtocol
  void eventShowDetailForDeal(const std::shared_ptr<MTDealsEntryDO>& deal) override;
  void eventShowAllVouchers() override;
  bool isUSAPI() const override;

  // MTFeatureRefreshProtocol (the router, when the campaigns are the active feature)
  void eventRefreshView() override;

  std::any formatDisplayObject(std::any object, const std::optional<std::string>& key) override;
  std::any formatSectionDisplayObject(std::any object, const std::optional<std::string>& key) override;
};
