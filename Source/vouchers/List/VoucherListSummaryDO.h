#pragma once

#include <optional>
#include <string>

// The summary bar above the voucher list: how many vouchers the query found and which filter
// and code are in effect.
class VoucherListSummaryDO {
 public:
  VoucherListSummaryDO(long totalValue, std::string totalString, std::optional<std::string> currentFilter,
                       std::optional<std::string> searchCode, bool filterActive, bool searchActive)
      : totalValue(totalValue),
        totalString(std::move(totalString)),
        currentFilter(std::move(currentFilter)),
        searchCode(std::move(searchCode)),
        filterActive(filterActive),
        searchActive(searchActive) {}

  long totalValue;
  std::string totalString;
  std::optional<std::string> currentFilter;
  std::optional<std::string> searchCode;
  std::optional<bool> filterActive;
  std::optional<bool> searchActive;
};
