#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"

// One row of the voucher list: the voucher's raw values, filled by the interactor, and the
// display texts that the presenter fills on every lookup. The bill is kept in whole minor units
// so that large amounts stay exact.
class VoucherListItemDO {
 public:
  VoucherListItemDO(std::optional<std::string> voucherUUID, std::optional<std::string> mainCode,
                    std::optional<std::string> secondaryCode, std::optional<std::int64_t> totalBill,
                    std::optional<std::string> currency, std::optional<std::string> firstName,
                    std::optional<std::string> lastName, std::optional<std::string> status,
                    std::optional<foundation::Date> statusDate, std::optional<std::string> title, bool isRedeemed)
      : voucherUUID(std::move(voucherUUID)),
        mainCode(std::move(mainCode)),
        secondaryCode(std::move(secondaryCode)),
        totalBill(totalBill),
        currency(std::move(currency)),
        firstName(std::move(firstName)),
        lastName(std::move(lastName)),
        status(std::move(status)),
        statusDate(statusDate),
        title(std::move(title)),
        isRedeemed(isRedeemed) {}

  const std::optional<std::string> voucherUUID;
  const std::optional<std::string> mainCode;
  const std::optional<std::string> secondaryCode;
  const std::optional<std::int64_t> totalBill;
  const std::optional<std::string> currency;
  const std::optional<std::string> firstName;
  const std::optional<std::string> lastName;
  const std::optional<std::string> status;
  const std::optional<foundation::Date> statusDate;
  const std::optional<std::string> title;
  const bool isRedeemed;

  std::optional<std::string> formattedMainCode;
  std::optional<std::string> formattedTotalBill;
  std::optional<std::string> formattedName;
  std::optional<std::string> formattedStatusDate;
  std::optional<std::string> formattedTitle;
};
