#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/module/MTListInteractorInputProtocol.h"
#include "Source/shell/module/MTListInteractorOutputProtocol.h"
#include "Source/shell/module/MTListPresenterProtocol.h"
#include "Source/shell/module/MTListViewProtocol.h"
#include "Source/vouchers/List/VoucherListItemDO.h"
#include "Source/vouchers/List/VoucherListSummaryDO.h"
#include "platform/foundation/DomainError.h"

class FilterCriteria;
class KVVoucher;
class MTAbstractError;

// What the voucher list's presenter asks of its screen.
class VoucherListViewProtocol : public virtual MTListViewProtocol {
 public:
  // A true flag always comes with a summary.
  virtual void showFilterSummary(bool show, const std::optional<VoucherListSummaryDO>& summary) = 0;
  virtual void showError(const MTAbstractError& error) = 0;
  using MTListViewProtocol::showError;
};

// What the voucher list's screen asks of its presenter.
class VoucherListPresenterProtocol : public virtual MTListPresenterProtocol {
 public:
  virtual void eventViewReady() = 0;
  virtual void eventShowFilterOptions() = 0;
  virtual void eventShowVoucherDetail(const VoucherListItemDO& item) = 0;
  virtual void eventSearchCode(const std::optional<std::string>& code) = 0;
  virtual bool eventIsSearchCodeValid(const std::optional<std::string>& code) = 0;
  virtual void eventResetSearch() = 0;
  virtual void eventResetAllFilters() = 0;
};

// What the voucher list's interactor tells its presenter.
class VoucherListInteractorOutputProtocol : public virtual MTListInteractorOutputProtocol {
 public:
  virtual void didSetFilter(const VoucherListSummaryDO& summary) = 0;
  virtual void didResetFilterSummary() = 0;
};

// What the voucher list's presenter asks of its interactor.
class VoucherListInteractorInputProtocol : public virtual MTListInteractorInputProtocol {
 public:
  virtual std::shared_ptr<FilterCriteria> filterCriteria() const = 0;
  // Keeps the criteria and marks them applied; none returns to the default criteria.
  virtual void eventUpdateFilterCriteria(const std::shared_ptr<FilterCriteria>& criteria) = 0;
  virtual void eventUpdateSearchCode(const std::optional<std::string>& code) = 0;
  virtual bool eventIsSearchCodeValid(const std::optional<std::string>& code) const = 0;
  virtual void eventUpdateDealId(const std::optional<std::string>& dealUUID) = 0;
};

// The voucher list's way to the back end.
class VoucherListDataManagerProtocol {
 public:
  using Vouchers = std::vector<std::shared_ptr<KVVoucher>>;
  // (vouchers or nothing, total or nothing, error)
  using Completion = std::function<void(const std::optional<Vouchers>& vouchers, const std::optional<std::int64_t>& total,
                                        const std::optional<foundation::DomainError>& error)>;
  virtual ~VoucherListDataManagerProtocol() = default;
  virtual void getVouchers(long page, long pageSize, const FilterCriteria& criteria, Completion completion) = 0;
};
