/*
 * Holds one compile-time constant per tablet tile class and hands each out through a static
 * accessor of MTDashboardTileClass. A caller gets a reference to the constant itself, so the texts
 * live as long as the program and nobody has to free them. A constant ties a class name to its box
 * and its storyboard scene, and several classes can share a box.
 */
#include "Source/dashboard/Data/MTDashboardTileClass.h"

namespace {
constexpr MTDashboardTileClass kRedemptions{"MTRedemptionsDashboardTileViewController", kDashboardBoxDealHistory,
                                            "sb_redemptionsTile"};
constexpr MTDashboardTileClass kRedemption{"MTRedemptionDashboardTileViewController", kDashboardBoxDealHistory,
                                           "sb_redemptionTile"};
// The list tile and the single payment tile carry the same scene, sb_paymentsTile, so a scene
// identifier does not tell these two classes apart; only the name does.
constexpr MTDashboardTileClass kPayments{"MTPaymentsDashboardTileViewController", kDashboardBoxPayments,
                                         "sb_paymentsTile"};
constexpr MTDashboardTileClass kPayment{"MTPaymentDashboardTileViewController", kDashboardBoxPayments,
                                        "sb_paymentsTile"};
constexpr MTDashboardTileClass kReviews{"MTReviewsDashboardTileViewController", kDashboardBoxReviews, "sb_reviewsTile"};
// The scene texts of the two filtered review tiles say "review", not "reviews" as in
// sb_reviewsTile. They are lookup keys, so the spelling must stay equal to the one the scene is
// registered under.
constexpr MTDashboardTileClass kReviewsPositive{"MTReviewsPositiveDashboardTileViewController", kDashboardBoxReviews,
                                                "sb_reviewPositiveTile"};
constexpr MTDashboardTileClass kReviewsNegative{"MTReviewsNegativeDashboardTileViewController", kDashboardBoxReviews,
                                                "sb_reviewNegativeTile"};
constexpr MTDashboardTileClass kSalesWeek{"MTSalesWeekDashboardTileViewController", kDashboardBoxSales,
                                          "sb_salesWeekTile"};
constexpr MTDashboardTileClass kSalesMonth{"MTSalesMonthDashboardTileViewController", kDashboardBoxSales,
                                           "sb_salesMonthTile"};
constexpr MTDashboardTileClass kImpactReport{"MTImpactReportDashboardTileViewController", kDashboardBoxImpactReport,
                                             "sb_impactReportTile"};
}  // namespace

// Returns the same object on every call, with static storage, so callers may keep the reference.
const MTDashboardTileClass& MTDashboardTileClass::redemptions() { return kRedemptions; }
const MTDashboardTileClass& MTDashboardTileClass::redemption() { return kRedemption; }
const MTDashboardTileClass& MTDashboardTileClass::payments() { return kPayments; }
const MTDashboardTileClass& MTDashboardTileClass::payment() { return kPayment; }
const MTDashboardTileClass& MTDashboardTileClass::reviews() { return kReviews; }
const MTDashboardTileClass& MTDashboardTileClass::reviewsPositive() { return kReviewsPositive; }
const MTDashboardTileClass& MTDashboardTileClass::reviewsNegative() { return kReviewsNegative; }
const MTDashboardTileClass& MTDashboardTileClass::salesWeek() { return kSalesWeek; }
const MTDashboardTileClass& MTDashboardTileClass::salesMonth() { return kSalesMonth; }
const MTDashboardTileClass& MTDashboardTileClass::impactReport() { return kImpactReport; }
