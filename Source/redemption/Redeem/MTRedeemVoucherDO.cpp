/*
 * Builds voucher values in a short form without customer data and a full form that sets every
 * field, the short one going through the full one.
 */
#include "Source/redemption/Redeem/MTRedeemVoucherDO.h"

#include <utility>

MTRedeemVoucherDO MTRedeemVoucherDO::voucherWithIdentifier(std::string identifier, std::optional<std::string> mainCode,
                                                           std::optional<std::string> customerCode, bool validated) {
  // Four absent customer fields make hasPersonalInfo false.
  return voucherWithIdentifier(std::move(identifier), std::move(mainCode), std::move(customerCode), validated,
                               std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

MTRedeemVoucherDO MTRedeemVoucherDO::voucherWithIdentifier(std::string identifier, std::optional<std::string> mainCode,
                                                           std::optional<std::string> customerCode, bool validated,
                                                           std::optional<std::string> email,
                                                           std::optional<std::string> firstName,
                                                           std::optional<std::string> lastName,
                                                           std::optional<std::string> hashName) {
  MTRedeemVoucherDO voucher;
  voucher.identifier_ = std::move(identifier);
  voucher.mainCode_ = std::move(mainCode);
  voucher.customerCode_ = std::move(customerCode);
  voucher.alreadyValidated_ = validated;
  // Presence counts, not content: a hash name holding an empty string already makes this true. The
  // flag is worked out once, here, and a later setCustomerCode leaves it as it is.
  voucher.hasPersonalInfo_ = email || firstName || lastName || hashName;
  voucher.email_ = std::move(email);
  voucher.firstName_ = std::move(firstName);
  voucher.lastName_ = std::move(lastName);
  voucher.hashName_ = std::move(hashName);
  return voucher;
}
