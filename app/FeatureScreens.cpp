/*
 * Has each feature module register its own screens, then gives the router a fallback for the names
 * none of them took. In main() it runs after the account modules have registered and before the
 * application delegate is made, so the launch and a link given at start find the screens in place.
 */
#include "app/FeatureScreens.h"

#include <memory>
#include <string>

#include "Source/bookings/MTBookingModules.h"
#include "Source/dashboard/MTDashboardModules.h"
#include "Source/deals/MTDealsModules.h"
#include "Source/feedback/MTFeedbackModules.h"
#include "Source/growth/MTGrowthModules.h"
#include "Source/notifications/MTNotificationModules.h"
#include "Source/payments/MTPaymentModules.h"
#include "Source/redemption/MTRedemptionScreens.h"
#include "Source/redemption/Redeem/MTRedeemScanViewController.h"
#include "Source/shell/router/MTFeaturePlaceholderPresenter.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/vouchers/MTVoucherModules.h"

// The fallback factory makes a new placeholder presenter on each call and passes it the requested
// name.
void registerFeatureScreens() {
  MTRedemptionScreens::registerAll();
  MTDashboardModules::registerModules();
  MTDealsModules::registerModules();
  MTVoucherModules::registerModules();
  MTBookingModules::registerModules();
  MTPaymentModules::registerModules();
  MTFeedbackModules::registerModules();
  MTGrowthModules::registerModules();
  MTNotificationModules::registerModules();
  MTRedeemScanViewController::registerScene();
  // Features whose screens are not built yet show a stand-in screen when the menu, the floating
  // action button or a link asks for them.
  MTRouterModules::setFallbackFactory(
      [](const std::string& name) { return std::make_shared<MTFeaturePlaceholderPresenter>(name); });
}
