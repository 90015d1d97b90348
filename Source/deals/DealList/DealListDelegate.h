#pragma once

#include <string>

// Told the campaign the merchant chose when the picker closes (the voucher filter adopts it).
// Nothing is told when no loaded campaign carries the check mark.
class DealListDelegate {
 public:
  virtual ~DealListDelegate() = default;
  virtual void dealListDidReturnWithCampaign(const std::string& campaignUUID) = 0;
};
