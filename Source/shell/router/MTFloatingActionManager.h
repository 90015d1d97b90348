#pragma once

#include <memory>

#include "Source/shell/MTMerchantData.h"
#include "platform/foundation/NotificationCenter.h"

class MTFeatureRouter;

// Decides what the floating action button offers ("redeem" always; "booking" with the pending
// bookings as badge when the merchant takes bookings) and routes a chosen option to the
// router's redemption or bookings screen. It rebuilds the options whenever the visible options
// or the merchant's features change, and when the merchant's data is cleared (no badge of the
// previous merchant).
class MTFloatingActionManager : public std::enable_shared_from_this<MTFloatingActionManager> {
 public:
  static constexpr const char* kButtonOptionsDidChangeNotification = "MTFloatingButtonOptionsDidChangeNotification";
  static constexpr const char* kMerchantFeaturesDidChangeKey = "MTMerchantFeaturesDidChangeKey";
  static constexpr const char* kRedeemImageName = "but_redeem";
  static constexpr const char* kBookingImageName = "but_booking";

  static std::shared_ptr<MTFloatingActionManager> create(std::weak_ptr<MTFeatureRouter> router);
  ~MTFloatingActionManager();

  void setUpFloatingView();
  void mt_configureFloatingView();
  void mt_setDidSelectMenuOptionBlock();
  void mt_presentRedeem();
  void mt_presentBooking();
  static bool mt_isBookingEnabled();
  static unsigned long mt_numberOfPendingBookings();

  foundation::ObserverToken buttonOptionsObserver() const { return buttonOptionsObserver_; }
  foundation::ObserverToken merchantFeaturesObserver() const { return merchantFeaturesObserver_; }

 private:
  std::weak_ptr<MTFeatureRouter> router_;
  foundation::ObserverToken buttonOptionsObserver_;
  foundation::ObserverToken merchantFeaturesObserver_;
  MTMerchantData::Registration merchantData_;
};
