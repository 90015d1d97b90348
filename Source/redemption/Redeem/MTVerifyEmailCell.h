#pragma once

#include <memory>

#include "Source/redemption/Redeem/MTRedeemUserCell.h"

// A row of the verify-e-mail list: an e-mail address over a thin line, drawn as a name row.
class MTVerifyEmailCell : public MTRedeemUserCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_verifyEmailCell";

  using MTRedeemUserCell::MTRedeemUserCell;
  static std::shared_ptr<MTVerifyEmailCell> create();
};
