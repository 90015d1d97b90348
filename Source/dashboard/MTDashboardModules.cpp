/*
 * Binds storyboard scene names to factories that build the dashboard's view controllers, and the
 * tablet module's name to a factory for its presenter. Nothing is built during registration; each
 * factory runs when its scene or module is asked for. The tablet and phone dashboards both call
 * their main scene "dashboard" and are told apart by the storyboard name.
 */
#include "Source/dashboard/MTDashboardModules.h"

#include "Source/dashboard/Module/MTDashboardPresenter.h"
#include "Source/dashboard/Phone/KVBookingsCardViewController.h"
#include "Source/dashboard/Phone/KVDashboardViewController.h"
#include "Source/dashboard/Phone/KVImpactReportCardViewController.h"
#include "Source/dashboard/Phone/KVPaymentsCardViewController.h"
#include "Source/dashboard/Phone/KVRedemptionsCardViewController.h"
#include "Source/dashboard/Phone/KVReviewsCardHalfViewController.h"
#include "Source/dashboard/Tablet/MTDashboardViewController.h"
#include "Source/dashboard/Tablet/MTImpactReportDashboardTileViewController.h"
#include "Source/dashboard/Tablet/MTPaymentDashboardTileViewController.h"
#include "Source/dashboard/Tablet/MTRedemptionDashboardTileViewController.h"
#include "Source/dashboard/Tablet/MTReviewsDashboardTileViewController.h"
#include "Source/dashboard/Tablet/MTReviewsNegativeDashboardTileViewController.h"
#include "Source/dashboard/Tablet/MTReviewsPositiveDashboardTileViewController.h"
#include "Source/dashboard/Tablet/MTSalesMonthDashboardTileViewController.h"
#include "Source/dashboard/Tablet/MTSalesWeekDashboardTileViewController.h"
#include "Source/shell/module/KVOrientedNavigationController.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/ui/Storyboard.h"

namespace {

// The scene name comes from the tile class itself, so it has to agree with the
// storyboardViewIdentifier that the data layer keeps for that tile. If the two differ, a lookup by
// the data layer's text does not find this factory. Every run of the factory makes a new
// controller.
template <class Tile>
void registerTile() {
  ui::Storyboard::registerScene("MTDashboard", Tile::defaultStoryboardViewIdentifier(),
                                [] { return std::make_shared<Tile>(); });
}

// Unlike the tiles, the cards do not supply their scene name; the caller passes it, and it must
// equal the name used when the card is looked up.
template <class Card>
void registerCard(const char* scene) {
  ui::Storyboard::registerScene("KVDashboard", scene, [] { return std::make_shared<Card>(); });
}

}  // namespace

void MTDashboardModules::registerStoryboards() {
  ui::Storyboard::registerScene("MTDashboard", "dashboard", [] { return std::make_shared<MTDashboardViewController>(); },
                                true);
  registerTile<MTRedemptionsDashboardTileViewController>();
  registerTile<MTRedemptionDashboardTileViewController>();
  registerTile<MTReviewsDashboardTileViewController>();
  registerTile<MTReviewsPositiveDashboardTileViewController>();
  registerTile<MTReviewsNegativeDashboardTileViewController>();
  // Both payment tiles name one scene; it makes the history's payment tile, which shows the
  // last payment the same way.
  registerTile<MTPaymentDashboardTileViewController>();
  registerTile<MTSalesWeekDashboardTileViewController>();
  registerTile<MTSalesMonthDashboardTileViewController>();
  registerTile<MTImpactReportDashboardTileViewController>();

  // This scene yields the navigation controller with the dashboard as its root, so code that
  // instantiates it does not receive a KVDashboardViewController directly.
  ui::Storyboard::registerScene(
      "KVDashboard", "dashboard",
      [] { return KVOrientedNavigationController::withRoot(std::make_shared<KVDashboardViewController>()); }, true);
  registerCard<KVRedemptionsCardViewController>("sb_redemptionsCard");
  registerCard<KVBookingsCardViewController>("sb_bookingsCard");
  registerCard<KVImpactReportCardViewController>("sb_impactReportCard");
  registerCard<KVPaymentsCardViewController>("sb_paymentsCard");
  registerCard<KVReviewsCardHalfViewController>("sb_reviewsCardHalf");
}

void MTDashboardModules::registerModules() {
  // The scenes are in place before the presenter factory is known, so a module opened right after
  // this call finds its storyboard filled.
  registerStoryboards();
  // The factory also starts the dashboard's first data load, because
  // presenterWithConfiguredDependencies requests the boxes. Registering alone sends no request.
  MTRouterModules::registerPresenterClass("MTDashboardPresenter",
                                          [] { return MTDashboardPresenter::presenterWithConfiguredDependencies(); });
}
