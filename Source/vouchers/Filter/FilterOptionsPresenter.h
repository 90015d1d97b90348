#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/shell/module/MTPresenter.h"
#include "platform/ui/ViewController.h"
#include "Source/vouchers/Filter/FilterOptionsInteractor.h"
#include "Source/vouchers/Filter/FilterOptionsProtocols.h"

// The filter screen's presenter. It edits the criteria its opener handed over (the voucher list
// hands a copy, so closing keeps nothing), opens the campaign picker for the custom campaign and
// hands the criteria back on apply.
class FilterOptionsPresenter
    : public MTPresenter<FilterOptionsPresenter, FilterOptionsViewProtocol, FilterOptionsInteractorInputProtocol>,
      public FilterOptionsPresenterProtocol,
      public FilterOptionsInteractorOutputProtocol {
 public:
  using Interactor = FilterOptionsInteractor;
  static constexpr const char* kStoryboardName = "FilterOptions";
  static std::optional<std::string> defaultStoryboardName() { return std::string(kStoryboardName); }

  // Builds the campaign picker: the deal marked at its start (none for none) and what to call
  // with the deal marked when the merchant leaves it; `link` receives what this presenter must
  // keep while the picker may answer. The deals feature's picker is installed at start; without
  // one the picker is built by class name through the router's registry.
  using CampaignPickerFactory = std::function<std::shared_ptr<MTAbstractPresenter>(
      const std::optional<std::string>& preselectedDealId, std::function<void(const std::string& dealUUID)> didReturn,
      std::shared_ptr<void>& link)>;
  static void setCampaignPickerFactory(CampaignPickerFactory factory);
  static constexpr const char* kCampaignPickerClass = "DealListPresenter";

  std::string className() const override { return "FilterOptionsPresenter"; }

  // FilterOptionsPresenterProtocol
  std::shared_ptr<FilterCriteria> filterCriteria() const override { return filterCriteria_; }
  void setFilterCriteria(std::shared_ptr<FilterCriteria> criteria) override { filterCriteria_ = std::move(criteria); }
  std::shared_ptr<FilterOptionsDelegate> delegate() const override { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<FilterOptionsDelegate>& delegate) override { delegate_ = delegate; }
  void eventViewReady() override;
  void eventUpdateFilterForSelectedItemAtIndex(long row, long section) override;
  void eventViewClose() override;
  void eventApplyFilter() override;
  void eventShowDealListFilter() override;
  long numberOfSections() override;
  long numberOfItemsInSection(long section) override;
  std::shared_ptr<const FilterOptionsSectionDO> sectionAtIndex(long section) override;
  std::shared_ptr<const FilterOptionsItemDO> itemAtIndex(long row, long section) override;

  // FilterOptionsInteractorOutputProtocol
  void didSetupFilterOptions() override;
  void didUpdateFilterOptions() override;

  // The campaign picker's answer.
  void dealListDidReturnWithCampaign(const std::string& dealUUID);

 private:
  std::weak_ptr<FilterOptionsDelegate> delegate_;
  std::shared_ptr<FilterCriteria> filterCriteria_;
  std::shared_ptr<void> pickerLink_;
};
