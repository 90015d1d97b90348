#pragma once

#include <cstddef>

// The application's notifications, posted on the default notification centre. The user-mode
// dictionary's key is not a notification.
inline constexpr char MTDashboardFeatureDidChangeNotification[] = "com.redemption.dashboardFeatureDidChangeNotification";
inline constexpr char MTUserModeDidChangeNotification[] = "com.redemption.userModeDidChangeNotification";
inline constexpr char MTUserDidSignOutNotification[] = "com.redemption.userDidSignOutNotification";
inline constexpr char MTMerchantDidChangeNotification[] = "com.redemption.merchantDidChangeNotification";
inline constexpr char MTBusinessNoticesDidEndNotification[] = "com.redemption.businessNoticesDidEndNotification";
inline constexpr char MTRedemptionFlowStrated[] = "com.redemption.redemptionFlowStrated";
inline constexpr char MTRedemptionFlowExited[] = "com.redemption.redemptionFlowExited";
inline constexpr char MTAppDidReceiveNotification[] = "com.redemption.appDidReceiveNotification";
inline constexpr char MTDashboardReadyNotification[] = "com.redemption.dashboardReadyNotification";
inline constexpr char MTCleanupDeeplinkDataNotification[] = "com.redemption.cleanupDeeplinkDataNotification";
inline constexpr char MTUserModeKey[] = "com.redemption.userModeKey";

// The one place that posts the application's notifications, synchronously, on the default
// centre. Objects: the feature change carries the menu index as a std::size_t; the user-mode
// change carries a foundation::Json object {MTUserModeKey: <bool>}; the others carry nothing.
// A change of merchant and a sign-out first clear the merchant's data (MTMerchantData) and end
// the business's notices.
class MTNotificationManager {
 public:
  static void postDashboardFeatureDidChangeNotificationAtIndex(std::size_t index);
  static void postUserModeDidChangeNotification(bool adminMode);
  // The merchant has confirmed leaving the business logged in (a log-out, another business
  // chosen): its notices end now (MTNoticeBusiness), and so do the banners on screen and in line,
  // not once the screens have left and the sign-out or the change is announced.
  static void postBusinessNoticesDidEndNotification();
  static void postMerchantDidChangeNotification();
  static void postUserDidSignOutNotification();
  static void postRedemptionFlowStrated();
  static void postRedemptionFlowExited();
  static void postAppDidReceiveNotification();
  static void postDashboardReadyNotification();
  static void postCleanupDeeplinkDataNotification();
};
