/*
 * Fetches one page of vouchers by turning the filter criteria into the API client's arguments. Two
 * cases are reported as an empty list with a total of zero and no error: having no client, and a
 * back end that doesn't offer the request. Other results and errors reach the caller unchanged.
 */
#include "Source/vouchers/List/VoucherListDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/shell/KVError.h"
#include "Source/vouchers/Filter/FilterCriteria.h"

VoucherListDataManager::VoucherListDataManager() : voucherAPI_(KVAPI::voucherClient()) {}

std::optional<std::string> VoucherListDataManager::codePrefix(const FilterCriteria& criteria) {
  const auto value = criteria.attributeValue(FilterAttributeName::search);
  const auto text = value ? value->text() : std::nullopt;
  // No search text gives no prefix at all, while a text such as "12" becomes "12*".
  if (!text) return std::nullopt;
  return *text + "*";
}

std::string VoucherListDataManager::dealIdentifier(const FilterCriteria& criteria) {
  return criteria.campaignUUID().value_or("");
}

void VoucherListDataManager::getVouchers(long page, long pageSize, const FilterCriteria& criteria,
                                         Completion completion) {
  if (!voucherAPI_) {
    // The completion runs here before getVouchers returns, so callers must be ready for an
    // immediate answer.
    if (completion) completion(Vouchers{}, std::int64_t{0}, std::nullopt);
    return;
  }
  voucherAPI_->getVouchersPage(
      static_cast<std::int32_t>(page), static_cast<std::int32_t>(pageSize), dealIdentifier(criteria),
      criteria.filterMasks(), codePrefix(criteria),
      [completion](const std::optional<Vouchers>& vouchers, const std::optional<std::int64_t>& total,
                   const std::optional<foundation::DomainError>& error) {
        if (!completion) return;
        if (error && error->domain() == KVError::errorDomain() && error->code() == KVError::kNotOfferedOnThisBackEnd) {
          completion(Vouchers{}, std::int64_t{0}, std::nullopt);
          return;
        }
        completion(vouchers, total, error);
      });
}
