/*
 * Sets the contracts between the parts of the filter screen, so that each part knows the others by
 * interface alone. Events go from the view to the presenter and on to the interactor; results come
 * back through the output protocol and end in updateView. The criteria travel along as an
 * argument, while sections and items are read back by index.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/vouchers/Filter/FilterCriteria.h"
#include "Source/vouchers/Filter/FilterOptionsSectionDO.h"

// A forward declaration is enough here, as the deal is passed by shared_ptr.
class KVDeal;
class FilterOptionsPresenterProtocol;

// The opener of the filter screen: told of close and apply.
class FilterOptionsDelegate {
 public:
  virtual ~FilterOptionsDelegate() = default;
  virtual void onCloseFilterOptions() = 0;
  virtual void onApplyFilterCriteria(const std::shared_ptr<FilterCriteria>& criteria) = 0;
};

class FilterOptionsViewProtocol {
 public:
  virtual ~FilterOptionsViewProtocol() = default;
  virtual void updateView() = 0;
};

class FilterOptionsPresenterProtocol {
 public:
  virtual ~FilterOptionsPresenterProtocol() = default;
  virtual std::shared_ptr<FilterCriteria> filterCriteria() const = 0;
  virtual void setFilterCriteria(std::shared_ptr<FilterCriteria> criteria) = 0;
  virtual std::shared_ptr<FilterOptionsDelegate> delegate() const = 0;
  // FilterOptionsPresenter stores the delegate weakly, so the opener must stay alive by itself;
  // once it is gone, delegate() returns null.
  virtual void setDelegate(const std::shared_ptr<FilterOptionsDelegate>& delegate) = 0;
  virtual void eventViewReady() = 0;
  virtual void eventUpdateFilterForSelectedItemAtIndex(long row, long section) = 0;
  virtual void eventViewClose() = 0;
  virtual void eventApplyFilter() = 0;
  virtual void eventShowDealListFilter() = 0;
  virtual long numberOfSections() = 0;
  virtual long numberOfItemsInSection(long section) = 0;
  // Null means there is nothing to show at that index, so callers check before use.
  virtual std::shared_ptr<const FilterOptionsSectionDO> sectionAtIndex(long section) = 0;
  virtual std::shared_ptr<const FilterOptionsItemDO> itemAtIndex(long row, long section) = 0;
};

class FilterOptionsInteractorOutputProtocol {
 public:
  virtual ~FilterOptionsInteractorOutputProtocol() = default;
  virtual void didSetupFilterOptions() = 0;
  virtual void didUpdateFilterOptions() = 0;
};

class FilterOptionsInteractorInputProtocol {
 public:
  virtual ~FilterOptionsInteractorInputProtocol() = default;
  // The criteria come by non-const reference, which lets the implementation change the caller's
  // object in place.
  virtual void setupFilterOptionsWithFilterCriteria(FilterCriteria& criteria) = 0;
  // The row comes before the section; both are long, so swapped arguments would compile unnoticed.
  virtual void updateFilterForItemSelection(FilterCriteria& criteria, long item, long section) = 0;
  virtual void updateFilterForCustomCampaign(FilterCriteria& criteria, const std::string& dealUUID) = 0;
  virtual long numberOfSections() const = 0;
  virtual long numberOfItemsInSection(long section) const = 0;
  virtual std::shared_ptr<const FilterOptionsSectionDO> sectionAtIndex(long section) const = 0;
  virtual std::shared_ptr<const FilterOptionsItemDO> itemAtIndex(long item, long section) const = 0;
};

class FilterOptionsDataManagerProtocol {
 public:
  virtual ~FilterOptionsDataManagerProtocol() = default;
  // The stored deal; no request.
  virtual std::shared_ptr<KVDeal> getDealWithId(const std::string& dealUUID) = 0;
};
