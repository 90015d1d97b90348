#pragma once

#include <cstdint>
#include <memory>

class MTValidatedCell;

namespace ui {
class Button;
}

// The owner of validated cells: told of the redeem button and of every amount typed.
class MTValidatedCellDelegate {
 public:
  virtual ~MTValidatedCellDelegate() = default;
  // Amounts in minor units.
  virtual void validatedCell(MTValidatedCell& cell, ui::Button& button, std::int64_t totalBillAmount,
                             std::int64_t tipBillAmount) = 0;
  // The bill or the tip changed: the owner keeps them by voucher, so that they follow the voucher
  // and not a reused cell.
  virtual void validatedCellDidChangeAmounts(MTValidatedCell& cell, std::int64_t totalBillAmount,
                                             std::int64_t tipBillAmount) {
    (void)cell;
    (void)totalBillAmount;
    (void)tipBillAmount;
  }
};
