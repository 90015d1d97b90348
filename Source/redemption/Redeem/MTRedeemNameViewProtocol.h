#pragma once

#include <string>
#include <vector>

#include "Source/redemption/Redeem/MTRedeemCodeViewProtocol.h"
#include "Source/redemption/Redeem/MTRedeemUserDO.h"

// What the redeem presenter asks of the screen that searches by customer name.
class MTRedeemNameViewProtocol : public virtual MTRedeemCodeViewProtocol {
 public:
  // The customers found, sorted, for the query as typed.
  virtual void showRedeemUsers(const std::vector<MTRedeemUserDO>& users, const std::string& query) = 0;
  // The application's progress overlay, while a customer's vouchers are chosen.
  virtual void showProgress() = 0;
  virtual void hideProgress() = 0;
};
