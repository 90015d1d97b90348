/*
 * Carries one voucher's data from the code that reads it to the views that show it. The raw values
 * are const members set by the constructor, so new voucher data means a new object, while the
 * formatted texts and the expansion flag can be changed at any time. An empty optional means that
 * the value is absent, which is different from zero or an empty string.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"

// Everything the voucher detail shows about one voucher: the values taken from the voucher
// (fixed at creation), and the display texts that the presenter fills.
class VoucherDetailDO {
 public:
  // Several neighbouring parameters share a type, such as totalBill and totalTip or expired and
  // redeemable, so swapped arguments compile without complaint. The parameters have the members'
  // names; inside the initializers the name means the parameter, which is what gets moved from.
  VoucherDetailDO(std::optional<std::string> mainCode, std::optional<std::string> customerFirstName,
                  std::optional<std::string> customerLastName, std::optional<std::string> dealTitle,
                  std::optional<std::string> optionTitle, std::optional<foundation::Date> purchaseDate,
                  std::optional<std::int64_t> voucherPrice, std::optional<std::string> finePrint,
                  std::optional<std::string> currency, std::optional<std::int64_t> totalBill,
                  std::optional<std::int64_t> totalTip, bool billSectionVisible, std::optional<std::string> status,
                  std::optional<foundation::Date> statusDate, std::optional<std::string> postRedemptionStatus,
                  std::optional<foundation::Date> postRedemptionStatusDate, bool expired, bool redeemable)
      : mainCode(std::move(mainCode)),
        customerFirstName(std::move(customerFirstName)),
        customerLastName(std::move(customerLastName)),
        dealTitle(std::move(dealTitle)),
        optionTitle(std::move(optionTitle)),
        purchaseDate(purchaseDate),
        voucherPrice(voucherPrice),
        finePrint(std::move(finePrint)),
        currency(std::move(currency)),
        totalBill(totalBill),
        totalTip(totalTip),
        status(std::move(status)),
        statusDate(statusDate),
        postRedemptionStatus(std::move(postRedemptionStatus)),
        postRedemptionStatusDate(postRedemptionStatusDate),
        billSectionVisible(billSectionVisible),
        expired(expired),
        redeemable(redeemable) {}

  // Const members rule out assigning one object to another, and moving an object copies these
  // strings.
  const std::optional<std::string> mainCode;
  const std::optional<std::string> customerFirstName;
  const std::optional<std::string> customerLastName;
  const std::optional<std::string> dealTitle;
  const std::optional<std::string> optionTitle;
  const std::optional<foundation::Date> purchaseDate;
  // Whole cents avoid rounding: 1250 stands for 12.50.
  const std::optional<std::int64_t> voucherPrice;  // cents
  const std::optional<std::string> finePrint;      // HTML
  const std::optional<std::string> currency;
  // May be absent; the bill row then shows 0.
  const std::optional<std::int64_t> totalBill;  // cents
  const std::optional<std::int64_t> totalTip;   // cents
  const std::optional<std::string> status;
  const std::optional<foundation::Date> statusDate;
  // A second status with its own date, kept apart from the pair above so that both can be present
  // at once.
  const std::optional<std::string> postRedemptionStatus;
  const std::optional<foundation::Date> postRedemptionStatusDate;
  const bool billSectionVisible;
  const bool expired;
  const bool redeemable;

  // Empty until filled in, so a reader must handle a missing text even when the raw value it comes
  // from is present.
  std::optional<std::string> formattedName;
  std::optional<std::string> formattedCode;
  std::optional<std::string> formattedPurchaseDate;
  std::optional<std::string> formattedVoucherPrice;
  std::optional<std::string> formattedFinePrint;
  // Lives in this object, so replacing the object for a refreshed voucher collapses the fine print
  // unless the flag is carried over.
  bool finePrintExpanded = false;
  std::optional<std::string> formattedStatusDate;
  std::optional<std::string> formattedPostRedemptionStatusDate;
  std::optional<std::string> formattedExpiredTipText;
};
