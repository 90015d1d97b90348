#pragma once

#include <optional>
#include <string>

#include "platform/ui/Color.h"

class KVVoucher;

// What the older flow's voucher screens show as a voucher's status: the first matching case of
// used, refunded, expired, valid (anything else reads as used).
struct KVVoucherStatusText {
  enum class Kind { Used, Refunded, Expired, Valid };
  Kind kind = Kind::Used;
  // The status title's text and colour when the case changes them.
  std::optional<std::string> titleKey;
  std::optional<ui::Color> titleColor;
  std::string status;
  std::optional<ui::Color> statusColor;
  // The usage date as text replaces the status: light 12 pt.
  bool statusIsDate = false;

  static KVVoucherStatusText forVoucher(const KVVoucher& voucher);
};
