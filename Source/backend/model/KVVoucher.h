#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Source/backend/model/generated/KVVoucherAttributes.h"
#include "Source/backend/model/generated/KVVoucherRelationships.h"
#include "Source/backend/model/generated/_KVVoucher.h"
#include "Source/shell/KVError.h"

// The list status of a voucher, from its flags.
enum class VoucherStatus : int {
  Redeemed = 0,
  Refunded = 1,
  Cancelled = 2,
  ExpiredValueRetained = 3,
  Redeemable = 4,
  None = 5,
};

// One purchased unit of an option, identified at the counter by its redemption code.
class KVVoucher : public _KVVoucher {
 public:
  // The six demo codes, demo code 1 first: typing or scanning one shows a local demo voucher.
  static const std::array<std::string, 6>& demoCodes();

  // Whether a status is stored and equals the text, letter case ignored.
  bool statusEqualTo(std::string_view text) const;
  bool isRedeemable() const;
  bool isRedeemed() const;
  bool isUnRedeemed() const;
  bool isNotExist() const;
  bool isDuplicated() const;
  bool isPaymentError() const;
  // Refunded to the customer, or its purchase cancelled (US), by flag or status.
  bool isRefunded() const;
  bool isCancelled() const;
  bool isExpired() const;
  bool isExpiredButRedeemable() const;
  // A validation answer the redemption can show (any other status is a validation error).
  bool isValidStatusAfterValidation() const;
  bool isValidStatusAfterRedemption() const;
  // 0 to 10: the reason a validation answer cannot be redeemed.
  int errorCode() const;
  // The localised message for the same cases, or nothing.
  std::optional<std::string> errorMessage() const;
  // The error of a code that no voucher has (code 1).
  static KVError doesNotExistsError();
  VoucherStatus voucherStatus() const;
  // The option's price in cents, 0 without option.
  std::int64_t currentPrice() const;
  // The option's price when expired and retaining value, else its value (cents); 0 without
  // option.
  std::int64_t currentDiscount() const;
  // The stored currency, else the option's.
  std::optional<std::string> currency() const;

  // The local demo voucher of a demo code (saved), else null. Type 0: US voucher, 1: EMEA.
  static std::shared_ptr<KVVoucher> voucherWithDemoCode(const std::optional<std::string>& code,
                                                        std::int64_t type);
};
