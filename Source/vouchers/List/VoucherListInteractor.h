#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/module/MTInteractor.h"
#include "Source/vouchers/List/VoucherListDataManager.h"
#include "Source/vouchers/List/VoucherListProtocols.h"
#include "Source/vouchers/Tracking/VoucherListTracker.h"

// The voucher list's logic: the criteria in effect, the rows loaded so far (one section, in the
// back end's order), 25 vouchers a page, the summary after the first page of each reset, and the
// check of a searched code.
class VoucherListInteractor
    : public MTInteractor<VoucherListInteractorOutputProtocol, VoucherListDataManagerProtocol>,
      public VoucherListInteractorInputProtocol,
      public std::enable_shared_from_this<VoucherListInteractor> {
 public:
  using DataManager = VoucherListDataManager;
  static constexpr long kPageSize = 25;

  // VoucherListInteractorInputProtocol
  std::shared_ptr<FilterCriteria> filterCriteria() const override { return filterCriteria_; }
  void eventUpdateFilterCriteria(const std::shared_ptr<FilterCriteria>& criteria) override;
  void eventUpdateSearchCode(const std::optional<std::string>& code) override;
  bool eventIsSearchCodeValid(const std::optional<std::string>& code) const override;
  void eventUpdateDealId(const std::optional<std::string>& dealUUID) override { dealUUID_ = dealUUID; }

  // MTListInteractorInputProtocol
  void resetContent(const std::optional<std::string>& key) override;
  long numberOfSectionsForContent(const std::optional<std::string>& key) override;
  std::any sectionAtIndex(long section, const std::optional<std::string>& key) override;
  long numberOfObjectsInSection(long section, const std::optional<std::string>& key) override;
  std::any objectAtIndex(long index, long section, const std::optional<std::string>& key) override;
  void requestPage(unsigned long page, const std::string& key, PageCompletion completion) override;

  const std::optional<std::string>& dealUUID() const { return dealUUID_; }
  const std::vector<std::shared_ptr<VoucherListItemDO>>& vouchers() const { return vouchers_; }
  bool isResetPending() const { return resetContent_; }

  // A row from a stored voucher, by the voucher's list status.
  static std::shared_ptr<VoucherListItemDO> itemFromVoucher(const KVVoucher& voucher);
  // "voucher_search_result" for one, else "voucher_search_results" with the number.
  static std::string totalString(long total);

 private:
  void handlePage(unsigned long page, const std::optional<VoucherListDataManagerProtocol::Vouchers>& vouchers,
                  const std::optional<std::int64_t>& total, const std::optional<foundation::DomainError>& error,
                  const PageCompletion& completion);

  std::shared_ptr<FilterCriteria> filterCriteria_;
  std::vector<std::shared_ptr<VoucherListItemDO>> vouchers_;
  bool resetContent_ = false;
  std::optional<std::string> dealUUID_;
  VoucherListTracker tracker_;
};
