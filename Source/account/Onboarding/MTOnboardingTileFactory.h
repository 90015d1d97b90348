#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Source/account/Onboarding/MTOnboardingTileDO.h"

class KVMerchant;

// The pages of the tour for a device and a merchant: the introduction, bookings (for merchants
// that take bookings), the modes and the floating button (tablet only), and the dashboard. The
// phone shows 2 or 3 pages, the tablet 4 or 5.
class MTOnboardingTileFactory {
 public:
  MTOnboardingTileFactory(bool isPhone, bool includeBooking) : isPhone_(isPhone), includeBooking_(includeBooking) {}
  // Phone unless the device is a tablet; bookings when the merchant has them switched on.
  static std::shared_ptr<MTOnboardingTileFactory> tileFactoryForMerchant(const std::shared_ptr<KVMerchant>& merchant);

  bool isPhone() const { return isPhone_; }
  bool includeBooking() const { return includeBooking_; }
  // Computed on first use, then kept.
  const std::vector<std::shared_ptr<MTOnboardingTileDO>>& tiles();

 private:
  std::vector<std::shared_ptr<MTOnboardingTileDO>> mt_computeTiles() const;

  bool isPhone_;
  bool includeBooking_;
  std::optional<std::vector<std::shared_ptr<MTOnboardingTileDO>>> tiles_;
};
