/*
 * Declares the presenter that stands between the list's screen, the interactor, the filter screen
 * and the voucher detail, which reach it through separate protocols. Its own state is small: the
 * deal, the content key derived from it, a tracker and a weak link to the filter screen. Criteria
 * and rows live in the interactor, so a change to the criteria is passed on there before the list
 * is reset. The same object is also the recoverer that a failed page's retry calls.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/shell/module/MTAbstractListPresenter.h"
#include "platform/ui/ViewController.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/vouchers/Detail/VoucherDetailProtocols.h"
#include "Source/vouchers/Filter/FilterOptionsProtocols.h"
#include "Source/vouchers/List/VoucherListError.h"
#include "Source/vouchers/List/VoucherListInteractor.h"
#include "Source/vouchers/List/VoucherListProtocols.h"
#include "Source/vouchers/Tracking/VoucherListTracker.h"

// The voucher list of one deal or of all deals: one content key, 25 vouchers a page, search by
// code, the filter screen and the voucher detail.
class VoucherListPresenter
    : public MTListPresenter<VoucherListPresenter, VoucherListViewProtocol, VoucherListInteractorInputProtocol>,
      public virtual VoucherListPresenterProtocol,
      public virtual VoucherListInteractorOutputProtocol,
      public VoucherListErrorRecovererProtocol,
      public FilterOptionsDelegate,
      public VoucherDetailDelegate,
      public MTFeatureRefreshProtocol {
 public:
  using Interactor = VoucherListInteractor;
  static constexpr const char* kStoryboardName = "VoucherList";
  // Used while no deal is set, so that the list of all deals has a key of its own.
  static constexpr const char* kDefaultContentKey = "defaultVoucherListContentKey";
  static std::optional<std::string> defaultStoryboardName() { return std::string(kStoryboardName); }
  std::string className() const override { return "VoucherListPresenter"; }

  const std::string& contentKey() const { return contentKey_; }
  std::optional<std::string> dealUUID() const override { return dealUUID_; }
  void setDealUUID(const std::optional<std::string>& dealUUID);
  // The explicit optional selects the overload above; passing the plain string would call this one
  // again without end.
  void setDealUUID(const std::string& uuid) override { setDealUUID(std::optional<std::string>(uuid)); }

  // VoucherListPresenterProtocol
  void eventViewReady() override;
  void eventShowFilterOptions() override;
  void eventShowVoucherDetail(const VoucherListItemDO& item) override;
  // A missing code removes the search and is not checked.
  void eventSearchCode(const std::optional<std::string>& code) override;
  // Shows the format error on the screen as a side effect when it returns false.
  bool eventIsSearchCodeValid(const std::optional<std::string>& code) override;
  void eventResetSearch() override;
  void eventResetAllFilters() override;

  // VoucherListInteractorOutputProtocol
  void didSetFilter(const VoucherListSummaryDO& summary) override;
  void didResetFilterSummary() override;

  // VoucherListErrorRecovererProtocol
  void eventRequestVouchers() override;

  // FilterOptionsDelegate
  void onCloseFilterOptions() override;
  void onApplyFilterCriteria(const std::shared_ptr<FilterCriteria>& criteria) override;

  // VoucherDetailDelegate
  void eventVoucherDetailDidReturnWithVoucherUUID(const std::string& voucherUUID, bool didChange) override;

  std::any formatDisplayObject(std::any object, const std::optional<std::string>& key) override;
  // The row's display texts, filled in place.
  static void formatItem(VoucherListItemDO& item);

 private:
  // Follows dealUUID_: setDealUUID changes both together, and resets and requests for more data
  // use this key.
  std::string contentKey_ = kDefaultContentKey;
  std::optional<std::string> dealUUID_;
  VoucherListTracker tracker_;
  // The filter screen's navigation while it is shown: closing dismisses just that one.
  std::weak_ptr<ui::ViewController> filterModal_;
};
