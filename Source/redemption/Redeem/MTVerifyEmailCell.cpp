/*
 * Creates the row and builds its subviews before returning it.
 */
#include "Source/redemption/Redeem/MTVerifyEmailCell.h"

std::shared_ptr<MTVerifyEmailCell> MTVerifyEmailCell::create() {
  auto cell = std::make_shared<MTVerifyEmailCell>();
  cell->buildSubviews();
  return cell;
}
