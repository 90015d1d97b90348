#pragma once

#include <algorithm>

#include "platform/ui/Label.h"

// Measures shared by the statement's cells.
namespace PaymentSummaryCellLayout {

inline constexpr double kSideMargin = 20;
inline constexpr double kItemIndent = 32;
inline constexpr double kAmountWidth = 110;

// The height a multi-line label needs at the width (at least one line of its font).
inline double heightOf(const ui::Label& label, double width) {
  return std::max(label.sizeThatFits({std::max(0.0, width), 0}).height, label.font().lineHeight());
}

}  // namespace PaymentSummaryCellLayout
