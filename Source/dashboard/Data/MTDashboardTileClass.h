#pragma once

#include <string>

// What the data layer knows of a tablet tile's view class: its name, the box (group) it belongs
// to and its scene in the "MTDashboard" storyboard. The tile view controllers answer the same
// texts from their class hooks; one constant per class lives here so that the data manager need
// not know the views.
struct MTDashboardTileClass {
  const char* name;
  const char* groupIdentifier;
  const char* storyboardViewIdentifier;

  static const MTDashboardTileClass& redemptions();      // MTRedemptionsDashboardTileViewController
  static const MTDashboardTileClass& redemption();       // MTRedemptionDashboardTileViewController
  static const MTDashboardTileClass& payments();         // MTPaymentsDashboardTileViewController
  static const MTDashboardTileClass& payment();          // MTPaymentDashboardTileViewController
  static const MTDashboardTileClass& reviews();          // MTReviewsDashboardTileViewController
  static const MTDashboardTileClass& reviewsPositive();  // MTReviewsPositiveDashboardTileViewController
  static const MTDashboardTileClass& reviewsNegative();  // MTReviewsNegativeDashboardTileViewController
  static const MTDashboardTileClass& salesWeek();        // MTSalesWeekDashboardTileViewController
  static const MTDashboardTileClass& salesMonth();       // MTSalesMonthDashboardTileViewController
  static const MTDashboardTileClass& impactReport();     // MTImpactReportDashboardTileViewController
};

// The box identifiers.
inline constexpr const char* kDashboardBoxDealHistory = "deal_history";
inline constexpr const char* kDashboardBoxReviews = "reviews";
inline constexpr const char* kDashboardBoxPayments = "payments";
inline constexpr const char* kDashboardBoxSales = "sales";
inline constexpr const char* kDashboardBoxImpactReport = "impactreport";
