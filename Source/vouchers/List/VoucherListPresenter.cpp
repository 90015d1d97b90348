/*
 * Connects the list's screen with the interactor, the filter screen and the voucher detail.
 * Search, filter and reset events follow one path: the interactor's criteria change first, then
 * eventResetData starts the list again, so that the next request reads the new criteria. The
 * answer comes back through didSetFilter or didResetFilterSummary, and rows get their display
 * texts in formatDisplayObject. The deal has to be set before eventViewReady, because it decides
 * the content key that is shown.
 */
#include "Source/vouchers/List/VoucherListPresenter.h"

#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/vouchers/Detail/VoucherDetailPresenter.h"
#include "Source/vouchers/Filter/FilterCriteria.h"
#include "Source/vouchers/Filter/FilterOptionsPresenter.h"
#include "platform/foundation/Text.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

void VoucherListPresenter::setDealUUID(const std::optional<std::string>& dealUUID) {
  dealUUID_ = dealUUID;
  // Without an interactor the deal changes only this presenter's own state, so the interactor has
  // to be attached first.
  if (auto interactor = this->interactor()) interactor->eventUpdateDealId(dealUUID_);
  contentKey_ = dealUUID_ ? *dealUUID_ : std::string(kDefaultContentKey);
}

void VoucherListPresenter::eventViewReady() { eventShowContentForKeys({contentKey_}); }

void VoucherListPresenter::eventShowFilterOptions() {
  if (auto filter = FilterOptionsPresenter::presenterWithConfiguredDependencies()) {
    filter->setDelegate(std::static_pointer_cast<VoucherListPresenter>(shared_from_this()));
    // The filter screen works on a copy: only apply hands the choices back.
    auto interactor = this->interactor();
    auto current = interactor ? interactor->filterCriteria() : nullptr;
    filter->setFilterCriteria(current ? current->copy()
                                      : FilterCriteria::vouchersDefaultFilterCriteriaWithPreselectedDealId(dealUUID_));
    std::weak_ptr<VoucherListPresenter> weakSelf = std::static_pointer_cast<VoucherListPresenter>(shared_from_this());
    // The block keeps the filter presenter alive until it is released, but holds this list weakly,
    // so a list that has gone presents nothing.
    filter->preparePresenterWithViewPresentationBlock(unlessBlocked("the voucher filter", [filter, weakSelf] {
      auto view = filter->prepareViewForPresentation();
      if (!view) return;
      auto self = weakSelf.lock();
      if (!self) return;
      // One filter screen at a time.
      if (auto shown = self->filterModal_.lock(); shown && shown->presentingViewController()) return;
      auto navigation = ui::NavigationController::withRoot(view);
      navigation->navigationBar()->setTranslucent(false);
      navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
      // From the list's own screen, over whatever it already presents: the router's root may be
      // presenting the list itself (opened from a link, or from the phone's dashboard).
      auto host = self->viewController();
      if (!host) host = MTFeatureRouterProtocol::sharedRouter().rootViewController();
      if (!host) return;
      // Climbs to the topmost presented screen, since one that already presents cannot present
      // another. The limit of 16 steps ends the walk in a chain that loops.
      for (int depth = 0; depth < 16; ++depth) {
        auto presented = host->presentedViewController();
        if (!presented || presented == host) break;
        host = presented;
      }
      // Kept so that onCloseFilterOptions can find this navigation and the check above can stop a
      // second one while it is shown.
      self->filterModal_ = navigation;
      host->present(navigation, true, [] {});
    }));
  }
  tracker_.trackFilterClicked();
}

void VoucherListPresenter::eventShowVoucherDetail(const VoucherListItemDO& item) {
  auto detail = VoucherDetailPresenter::presenterWithConfiguredDependencies();
  if (!detail) return;
  detail->setVoucherUUID(item.voucherUUID);
  detail->setDelegate(std::static_pointer_cast<VoucherListPresenter>(shared_from_this()));
  detail->presentViewFromViewController(viewController(), MTPresentationStylePush);
}

bool VoucherListPresenter::eventIsSearchCodeValid(const std::optional<std::string>& code) {
  auto interactor = this->interactor();
  // With no interactor the code counts as invalid, and the view shows the format error.
  if (interactor && interactor->eventIsSearchCodeValid(code)) return true;
  if (auto view = this->view()) view->showError(VoucherListError::voucherCodeFormatError());
  return false;
}

void VoucherListPresenter::eventSearchCode(const std::optional<std::string>& code) {
  // However the search field was left, a code reaches the query only after the check.
  if (code && !eventIsSearchCodeValid(code)) return;
  if (auto interactor = this->interactor()) interactor->eventUpdateSearchCode(code);
  eventResetData(true, contentKey_);
  tracker_.trackSearchSent();
}

void VoucherListPresenter::eventResetSearch() {
  // Only the search value goes; the other filter choices stay in the criteria.
  if (auto interactor = this->interactor()) interactor->eventUpdateSearchCode(std::nullopt);
  eventResetData(true, contentKey_);
}

void VoucherListPresenter::eventResetAllFilters() {
  auto interactor = this->interactor();
  if (interactor) {
    // With no criteria stored, the next request uses the defaults for the current deal, and its
    // answer hides the summary.
    interactor->eventUpdateFilterCriteria(nullptr);
    interactor->eventUpdateSearchCode(std::nullopt);
  }
  eventResetData(true, contentKey_);
}

void VoucherListPresenter::didSetFilter(const VoucherListSummaryDO& summary) {
  if (auto view = this->view()) view->showFilterSummary(true, summary);
}

void VoucherListPresenter::didResetFilterSummary() {
  if (auto view = this->view()) view->showFilterSummary(false, std::nullopt);
}

// Asks for more data instead of a reset, so a retry keeps the rows already loaded.
void VoucherListPresenter::eventRequestVouchers() { eventNeedsMoreData(true, contentKey_); }

void VoucherListPresenter::onCloseFilterOptions() {
  // Only the filter screen goes: what presents the list stays.
  if (auto modal = filterModal_.lock()) modal->dismiss(true);
  filterModal_.reset();
}

void VoucherListPresenter::onApplyFilterCriteria(const std::shared_ptr<FilterCriteria>& criteria) {
  onCloseFilterOptions();
  if (auto interactor = this->interactor()) interactor->eventUpdateFilterCriteria(criteria);
  eventResetData(true, contentKey_);
  // Null criteria put the list back to the defaults and are not tracked.
  if (criteria) tracker_.trackFilterApplied(*criteria);
}

void VoucherListPresenter::eventVoucherDetailDidReturnWithVoucherUUID(const std::string&, bool didChange) {
  // An unchanged voucher leaves the loaded rows as they are.
  if (didChange) eventResetData(true, contentKey_);
}

std::any VoucherListPresenter::formatDisplayObject(std::any object, const std::optional<std::string>&) {
  // The pointer form of any_cast gives null instead of throwing on another type or an empty any.
  // The any holds a shared pointer, so the interactor's own row is formatted, not a copy.
  if (auto* item = std::any_cast<std::shared_ptr<VoucherListItemDO>>(&object); item && *item) formatItem(**item);
  return object;
}

void VoucherListPresenter::formatItem(VoucherListItemDO& item) {
  // "Ann" and "Lee" become "A. Lee"; without a first name the last name stands alone.
  if (item.firstName && !item.firstName->empty()) {
    item.formattedName = foundation::Text::firstGrapheme(*item.firstName) + ". " + item.lastName.value_or("");
  } else {
    item.formattedName = item.lastName.value_or("");
  }
  item.formattedMainCode = item.mainCode && !item.mainCode->empty() ? "#" + *item.mainCode : std::string();
  item.formattedStatusDate = std::nullopt;
  if (item.statusDate) {
    auto text = NSDateAddon::localeDateString(*item.statusDate);
    if (!text.empty()) item.formattedStatusDate = text;
  }
  if (item.totalBill) {
    std::string text;
    if (*item.totalBill > 0) {
      text = KVCurrencyAmount::formattedCurrency(item.currency.value_or(""), static_cast<double>(*item.totalBill), false);
    } else {
      // A bill that was never entered shows as a blank in the currency's format.
      const std::string zero = KVCurrencyAmount::formattedCurrency(item.currency.value_or(""), 0.0, true);
      // Each zero digit becomes five underscores and the rest stays: "$0" turns into "$_____". A
      // negative bill takes this branch too.
      for (char c : zero) text += c == '0' ? std::string("_____") : std::string(1, c);
    }
    item.formattedTotalBill = text.empty() ? std::nullopt : std::optional(text);
  }
  item.formattedTitle = item.title;
}
