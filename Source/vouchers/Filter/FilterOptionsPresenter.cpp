/*
 * Connects the filter screen to its interactor, with one shared criteria object carrying the
 * choices between them. The view's events are forwarded together with that object, and the
 * interactor's answers come back as a reload of the view. The criteria must be set before the view
 * reports ready, because setup, updates and apply do nothing without them. The campaign picker is
 * a side path whose answer re-enters through dealListDidReturnWithCampaign.
 */
#include "Source/vouchers/Filter/FilterOptionsPresenter.h"

#include "Source/shell/router/MTRouterModules.h"

namespace {
// Built on the first call, so a factory can be installed from another file's static initializer
// without depending on initialization order. Until then it holds an empty function, which tests as
// false.
FilterOptionsPresenter::CampaignPickerFactory& pickerFactory() {
  static FilterOptionsPresenter::CampaignPickerFactory factory;
  return factory;
}
}  // namespace

void FilterOptionsPresenter::setCampaignPickerFactory(CampaignPickerFactory factory) {
  pickerFactory() = std::move(factory);
}

void FilterOptionsPresenter::eventViewReady() {
  if (auto interactor = this->interactor(); interactor && filterCriteria_) {
    interactor->setupFilterOptionsWithFilterCriteria(*filterCriteria_);
  }
}

void FilterOptionsPresenter::eventUpdateFilterForSelectedItemAtIndex(long row, long section) {
  if (auto interactor = this->interactor(); interactor && filterCriteria_) {
    interactor->updateFilterForItemSelection(*filterCriteria_, row, section);
  }
}

void FilterOptionsPresenter::eventViewClose() {
  if (auto delegate = this->delegate()) delegate->onCloseFilterOptions();
}

// The delegate receives the very object the screen edited, not a copy of it.
void FilterOptionsPresenter::eventApplyFilter() {
  auto delegate = this->delegate();
  if (delegate && filterCriteria_) delegate->onApplyFilterCriteria(filterCriteria_);
}

void FilterOptionsPresenter::eventShowDealListFilter() {
  std::optional<std::string> preselected;
  if (filterCriteria_) {
    // A deal is marked in the picker when the attribute is a campaign filter; for other values
    // nothing is preselected.
    const auto campaigns = filterCriteria_->attributeValue(FilterAttributeName::campaigns);
    if (campaigns && campaigns->isFilterCampaign()) preselected = campaigns->text();
  }
  // The callback holds the presenter weakly, so a picker that outlives it does not keep it alive
  // and a late answer is dropped. The presenter must be owned by a shared_ptr, or shared_from_this
  // throws.
  std::weak_ptr<FilterOptionsPresenter> weak = std::static_pointer_cast<FilterOptionsPresenter>(shared_from_this());
  auto didReturn = [weak](const std::string& dealUUID) {
    if (auto self = weak.lock()) self->dealListDidReturnWithCampaign(dealUUID);
  };
  std::shared_ptr<MTAbstractPresenter> picker;
  if (pickerFactory()) {
    picker = pickerFactory()(preselected, didReturn, pickerLink_);
  } else {
    picker = MTRouterModules::presenterWithConfiguredDependencies(kCampaignPickerClass);
  }
  if (!picker) return;
  picker->presentViewFromViewController(viewController(), MTPresentationStylePush);
}

void FilterOptionsPresenter::dealListDidReturnWithCampaign(const std::string& dealUUID) {
  if (auto interactor = this->interactor(); interactor && filterCriteria_) {
    interactor->updateFilterForCustomCampaign(*filterCriteria_, dealUUID);
  }
}

// Without an interactor the counts are zero and the lookups null, so the table stays empty.
long FilterOptionsPresenter::numberOfSections() {
  auto interactor = this->interactor();
  return interactor ? interactor->numberOfSections() : 0;
}

long FilterOptionsPresenter::numberOfItemsInSection(long section) {
  auto interactor = this->interactor();
  return interactor ? interactor->numberOfItemsInSection(section) : 0;
}

std::shared_ptr<const FilterOptionsSectionDO> FilterOptionsPresenter::sectionAtIndex(long section) {
  auto interactor = this->interactor();
  return interactor ? interactor->sectionAtIndex(section) : nullptr;
}

std::shared_ptr<const FilterOptionsItemDO> FilterOptionsPresenter::itemAtIndex(long row, long section) {
  auto interactor = this->interactor();
  return interactor ? interactor->itemAtIndex(row, section) : nullptr;
}

void FilterOptionsPresenter::didSetupFilterOptions() {
  if (auto view = this->view()) view->updateView();
}

void FilterOptionsPresenter::didUpdateFilterOptions() {
  if (auto view = this->view()) view->updateView();
}
