#include "Source/bookings/MTBookingModules.h"

#include "Source/bookings/Module/MTBookingPresenter.h"
#include "Source/bookings/Tablet/MTBookingViewController.h"
#include "Source/shell/router/MTRouterModules.h"

void MTBookingModules::registerModules() {
  MTBookingViewController::registerStoryboard();
  MTRouterModules::registerPresenterClass("MTBookingPresenter",
                                          [] { return MTBookingPresenter::presenterWithConfiguredDependencies(); });
}
