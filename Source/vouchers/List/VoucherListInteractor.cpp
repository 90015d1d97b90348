/*
 * Keeps the criteria and the rows loaded so far, and turns each page answer into rows, a filter
 * summary and a completion call. The criteria are read when a page is requested, so a change of
 * filter or search code has to come before the request it should affect. A reset only raises a
 * flag; handlePage drops the old rows and reports the summary when the next answer without an
 * error arrives. Until then the row lookups still serve the old rows.
 */
#include "Source/vouchers/List/VoucherListInteractor.h"

#include "Source/backend/model/KVVoucher.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSStringAddon.h"
#include "Source/vouchers/Common/VoucherStatusText.h"
#include "Source/vouchers/Filter/FilterCriteria.h"
#include "Source/vouchers/List/VoucherListError.h"
#include "platform/foundation/Text.h"

void VoucherListInteractor::eventUpdateFilterCriteria(const std::shared_ptr<FilterCriteria>& criteria) {
  // The object is shared, not copied, so a later search code is written into the caller's criteria
  // too.
  filterCriteria_ = criteria;
  if (filterCriteria_) filterCriteria_->markFilterAsActive();
}

void VoucherListInteractor::eventUpdateSearchCode(const std::optional<std::string>& code) {
  // A search needs criteria to carry its code, and starting from the defaults for the current deal
  // keeps that deal preselected. Removing a code when no criteria are stored leaves nothing to do.
  if (code && !filterCriteria_) {
    filterCriteria_ = FilterCriteria::vouchersDefaultFilterCriteriaWithPreselectedDealId(dealUUID_);
  }
  if (!filterCriteria_) return;
  filterCriteria_->setValue(code ? std::optional(FilterAttributeValue::searchCode(*code)) : std::nullopt,
                            FilterAttributeName::search);
}

bool VoucherListInteractor::eventIsSearchCodeValid(const std::optional<std::string>& code) const {
  if (!code) return false;
  // Counts user-visible characters, not bytes. "1234" is rejected here, while "12345" goes on to
  // the digit check.
  if (foundation::Text::graphemeCount(*code) < 5) return false;
  return NSStringAddon::onlyNumbers(*code);
}

void VoucherListInteractor::resetContent(const std::optional<std::string>&) { resetContent_ = true; }

long VoucherListInteractor::numberOfSectionsForContent(const std::optional<std::string>&) { return 1; }

std::any VoucherListInteractor::sectionAtIndex(long, const std::optional<std::string>&) { return std::any(0L); }

long VoucherListInteractor::numberOfObjectsInSection(long, const std::optional<std::string>&) {
  return static_cast<long>(vouchers_.size());
}

std::any VoucherListInteractor::objectAtIndex(long index, long, const std::optional<std::string>&) {
  // An index outside the loaded rows gives an empty any, which the presenter's formatting passes
  // through unchanged.
  if (index < 0 || index >= static_cast<long>(vouchers_.size())) return {};
  return vouchers_[static_cast<std::size_t>(index)];
}

void VoucherListInteractor::requestPage(unsigned long page, const std::string&, PageCompletion completion) {
  auto dataManager = this->dataManager();
  if (!dataManager) return;
  // The fallback criteria are not stored, so filterCriteria_ stays null and handlePage hides the
  // summary for an unfiltered list.
  auto criteria = filterCriteria_ ? filterCriteria_
                                  : FilterCriteria::vouchersDefaultFilterCriteriaWithPreselectedDealId(dealUUID_);
  auto self = shared_from_this();
  // The callback holds a strong reference, so the interactor lives until the callback is released,
  // and the answer can be handled even if its other owners are gone.
  dataManager->getVouchers(static_cast<long>(page), kPageSize, *criteria,
                           [self, page, completion](const std::optional<VoucherListDataManagerProtocol::Vouchers>& vouchers,
                                                    const std::optional<std::int64_t>& total,
                                                    const std::optional<foundation::DomainError>& error) {
                             self->handlePage(page, vouchers, total, error, completion);
                           });
}

void VoucherListInteractor::handlePage(unsigned long page,
                                       const std::optional<VoucherListDataManagerProtocol::Vouchers>& vouchers,
                                       const std::optional<std::int64_t>& total,
                                       const std::optional<foundation::DomainError>& error,
                                       const PageCompletion& completion) {
  auto presenter = this->presenter();
  // A failed first page after a reset keeps the rows shown; the reset waits for a good answer.
  if (resetContent_ && !error) {
    vouchers_.clear();
    resetContent_ = false;
    if (presenter) {
      if (filterCriteria_ && filterCriteria_->isActive()) {
        const long count = static_cast<long>(total.value_or(0));
        presenter->didSetFilter(VoucherListSummaryDO(count, totalString(count),
                                                     filterCriteria_->stringForFilterCriteriaValues(),
                                                     filterCriteria_->searchCode(), filterCriteria_->isFilterActive(),
                                                     filterCriteria_->isSearchActive()));
      } else {
        presenter->didResetFilterSummary();
      }
    }
  }
  if (vouchers) {
    for (const auto& voucher : *vouchers) {
      // Null entries are skipped, so a page can add fewer rows than it has entries.
      if (voucher) vouchers_.push_back(itemFromVoucher(*voucher));
    }
  }
  std::optional<MTAbstractError> listError;
  if (error && presenter) {
    if (auto recoverer = std::dynamic_pointer_cast<VoucherListErrorRecovererProtocol>(presenter->getErrorRecoverer())) {
      listError = VoucherListError::voucherListingError(error->shared(), recoverer);
    }
  }
  if (page >= 2) tracker_.trackSeeMore(static_cast<long long>(page));
  // The second flag looks at the answer, not at the rows kept: 25 entries give (true, true), an
  // empty page gives (true, false), and no vouchers at all gives (false, false).
  if (completion) completion(vouchers.has_value(), vouchers && !vouchers->empty(), listError);
}

std::shared_ptr<VoucherListItemDO> VoucherListInteractor::itemFromVoucher(const KVVoucher& voucher) {
  std::optional<std::string> status;
  std::optional<foundation::Date> date;
  std::optional<std::int64_t> bill;
  bool redeemed = false;
  switch (voucher.voucherStatus()) {
    case VoucherStatus::Redeemed:
      status = KVLocalizedString("voucher_search_redeemed");
      date = voucher.usageDate();
      // Only a redeemed voucher carries a bill; for the other statuses it stays empty and the
      // presenter formats none.
      bill = voucher.amountSpentValue();
      redeemed = true;
      break;
    case VoucherStatus::Refunded:
      status = KVLocalizedString("voucher_search_refunded");
      date = voucher.refundDate();
      break;
    case VoucherStatus::Cancelled:
      status = KVLocalizedString("voucher_search_canceled");
      date = voucher.cancelDate();
      break;
    case VoucherStatus::ExpiredValueRetained:
      status = KVLocalizedString("voucher_search_expired");
      date = voucher.expirationDate();
      break;
    case VoucherStatus::Redeemable:
      status = KVLocalizedString("voucher_search_purchased");
      date = voucher.soldDate();
      break;
    case VoucherStatus::None:
      // Without a list status the text and date come from the stored status; if that gives
      // nothing, both stay empty.
      if (auto stored = VoucherStatusText::fromStoredStatus(voucher)) {
        status = stored->text;
        date = stored->date;
      }
      break;
  }
  auto title = voucher.optionTitle() ? voucher.optionTitle() : voucher.dealTitle();
  return std::make_shared<VoucherListItemDO>(voucher.identifier(), voucher.mainCode(), voucher.secondaryCode(), bill,
                                             voucher.currency(), voucher.customerFirstName(), voucher.customerLastName(),
                                             status, date, title, redeemed);
}

std::string VoucherListInteractor::totalString(long total) {
  if (total == 1) return KVLocalizedString("voucher_search_result");
  // 0 takes the plural text too, with "0" filled in.
  return KVFormat::format(KVLocalizedString("voucher_search_results"), {std::to_string(total)});
}
