#include "Source/bookings/MTBookingModules.h"

#include "Source/bookings/Module/MTBookingPresenter.h"
#include "Source/bookings/Pending/KVBookingPendingController.h"
#include "Source/bookings/Phone/KVBookingContainerViewController.h"
#include "Source/bookings/Tablet/MTBookingViewController.h"
#include "Source/shell/KVQuitFlush.h"
#include "Source/shell/router/MTRouterModules.h"

void MTBookingModules::registerModules() {
  MTBookingViewController::registerStoryboard();
  // The phone's bookings: the container with the pending inbox and the day calendar.
  KVBookingContainerViewController::registerStoryboard();
  MTRouterModules::registerPresenterClass("MTBookingPresenter",
                                          [] { return MTBookingPresenter::presenterWithConfiguredDependencies(); });
  registerQuitFlush();
}

void MTBookingModules::registerQuitFlush() {
  // A reply the card already showed as made is sent before the application ends.
  KVQuitFlush::registerFlush("bookings.replies", [] {
    auto& queue = KVBookingPendingController::bookingController();
    queue.performAllPendingActionsNow();
    return [&queue] { return queue.unansweredCount() == 0; };
  });
}
