#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Date.h"

class KVVoucher;

// The status a voucher names when none of its list flags decides one: what its stored status
// (or, for a US voucher, its passed expiry) says, in the list's own words.
struct VoucherStatusText {
  std::string text;
  std::optional<foundation::Date> date;

  // Nothing for a status the application does not know.
  static std::optional<VoucherStatusText> fromStoredStatus(const KVVoucher& voucher);
};
