/*
 * Turns a booking push into a fresh request for the pending bookings, whose answer, not the push's
 * payload, decides what the merchant is told. Both the background and the foreground handler go
 * through fetch, which reduces the list to an Outcome. Without a message they store a count of 0
 * and show nothing; with one, they store the count first and then show the notification or the
 * banner. A tap makes no such request: it goes by the view controller on top and by whether the
 * device is a tablet.
 */
#include "Source/notifications/BookingPushManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVBookingAPIClient.h"
#include "Source/backend/model/KVBooking.h"
#include "Source/notifications/KVPushPresentationHelper.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/MTNoticeBusiness.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/shell/module/KVViewController.h"
#include "Source/shell/module/MTAbstractViewController.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIBarButtonItemRedemption.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"

namespace {

void sendEvent(const char* label) { Tracking::GASendEventWithCategory("PUSH", "BOOKING", std::string(label), std::nullopt); }

// The name must match exactly, and a null controller matches nothing, so callers can pass the
// result of a lookup unchecked.
bool isClass(const std::shared_ptr<ui::ViewController>& vc, const char* name) { return vc && vc->className() == name; }

// The page a container shows now.
std::shared_ptr<ui::ViewController> currentPage(const std::shared_ptr<ui::ViewController>& container) {
  // The last child counts as the page shown. A null or childless container gives null, which
  // isClass then turns down.
  if (!container || container->childViewControllers().empty()) return nullptr;
  return container->childViewControllers().back();
}

}  // namespace

std::optional<std::string> BookingPushManager::notificationText(const std::string&) {
  return localized("bookings_message_title_new");
}

std::optional<std::string> BookingPushManager::singleBookingMessage(const KVBooking& booking) {
  const auto date = booking.sortingDate();
  // Without a date there is no text and no event, even for the kinds of booking whose text shows
  // no date.
  if (!date) return std::nullopt;
  const std::string time = NSDateAddon::localeTimeString(*date);
  const std::string day = NSDateAddon::localeShortDateString(*date);
  const auto party = booking.partySize();
  const long long partySize = party ? static_cast<long long>(*party) : 0;
  // Cancelled is tested first, so a cancelled booking that is also tentative or rescheduled is
  // told as cancelled.
  if (booking.isCancelled()) {
    sendEvent("CANCELLED");
    return KVFormat::format(localized("bookings_message_msg_cancelled_with_date"), {time, day});
  }
  // The texts for a tentative booking carry neither date nor party size, and its events have names
  // of their own.
  if (booking.isTentativeValue()) {
    if (booking.isRescheduled()) {
      sendEvent("RESCHEDULED_ARSE");
      return localized("bookings_message_msg_rescheduled");
    }
    sendEvent("NEW_ARSE");
    return localized("bookings_message_msg_new");
  }
  const bool rescheduled = booking.isRescheduled();
  sendEvent(rescheduled ? "RESCHEDULED_G3" : "NEW_G3");
  // A party of 4 gets the group text with "4" in it. A party of 1, or an unknown size, which
  // became 0 above, gets the text without a number.
  if (partySize >= 2) {
    const char* key = rescheduled ? "bookings_message_msg_rescheduled_with_date_for_group"
                                  : "bookings_message_msg_new_with_date_for_group";
    return KVFormat::format(localized(key), {std::to_string(partySize), day, time});
  }
  const char* key = rescheduled ? "bookings_message_msg_rescheduled_with_date" : "bookings_message_msg_new_with_date";
  return KVFormat::format(localized(key), {day, time});
}

BookingPushManager::Outcome BookingPushManager::outcomeForBookings(
    const std::vector<std::shared_ptr<KVBooking>>& bookings) {
  const auto pending = KVBooking::filterPendingReservations(bookings);
  Outcome outcome;
  // Tested after the filter: a list with nothing pending in it gives no message, a count of 0 and
  // no event.
  if (pending.empty()) return outcome;
  if (pending.size() == 1) {
    outcome.message = pending.front() ? singleBookingMessage(*pending.front()) : std::nullopt;
    outcome.count = 1;
    return outcome;
  }
  // Several bookings share one event and one text that gives only their number: with 3 pending,
  // the text gets "3" and the count is 3.
  sendEvent("MULTIPLE");
  outcome.message = KVFormat::format(localized("bookings_message_message_pendings"), {std::to_string(pending.size())});
  outcome.count = pending.size();
  return outcome;
}

// The callback runs at most once per answer, and not at all without a client, after the manager is
// gone or after a change of business; the stored count then stays as it was.
void BookingPushManager::fetch(std::function<void(const Outcome&)> done) {
  auto client = KVAPI::bookingClient();
  if (!client) return;
  std::weak_ptr<PushManager> weak = weak_from_this();
  // Taken before the request goes out, so that the answer is checked against the business that
  // asked.
  const auto business = MTNoticeBusiness::current();
  client->getPendingBookingsLast90DaysWithOnCompletion(
      [weak, done, business](const std::optional<KVBookingAPIClient::Bookings>& bookings,
                             const KVBookingAPIClient::Error& error) {
        // The business before's bookings: neither told nor counted for the one now logged in.
        if (!weak.lock() || !business.isCurrent()) return;
        // A failure is passed on as an empty outcome, so the handlers treat it like an empty list
        // and set the count to 0.
        if (error || !bookings) {
          done(Outcome{});
          return;
        }
        done(outcomeForBookings(*bookings));
      });
}

void BookingPushManager::storeCount(std::size_t count) {
  auto& application = ui::Application::shared();
  // On a phone nothing is stored or posted.
  if (!application.isPad()) return;
  KVBasicStore::setNilNumber(static_cast<long long>(count), kPendingBookingsCount);
  // The count is kept in any application state, but observers are told only while the application
  // is active.
  if (application.applicationState() != ui::ApplicationState::Active) return;
  foundation::NotificationCenter::defaultCenter().post(kFloatingButtonOptionsDidChangeNotification,
                                                       std::static_pointer_cast<PushManager>(shared_from_this()));
}

void BookingPushManager::handleNotificationInBackground(const std::optional<foundation::Json>&,
                                                        const std::string& channel) {
  std::weak_ptr<PushManager> weak = weak_from_this();
  fetch([weak, channel](const Outcome& outcome) {
    // The unchecked cast holds because the weak pointer was made from this very object. Being
    // weak, it lets the manager go while a request is still running.
    auto self = std::static_pointer_cast<BookingPushManager>(weak.lock());
    if (!self) return;
    if (!outcome.message) {
      self->storeCount(0);
      return;
    }
    self->storeCount(outcome.count);
    ui::LocalNotification notification;
    notification.alertBody = outcome.message;
    notification.soundName = services::LocalNotificationCenter::kDefaultSoundName;
    // Made an object before the key is set; the channel is all that the notification carries.
    notification.userInfo = foundation::Json::object();
    notification.userInfo[kChannelKey] = channel;
    presentLocalNotificationNow(notification);
  });
}

void BookingPushManager::handleNotificationInForeground(const std::optional<foundation::Json>&,
                                                        const std::string& channel) {
  std::weak_ptr<PushManager> weak = weak_from_this();
  fetch([weak, channel](const Outcome& outcome) {
    auto self = std::static_pointer_cast<BookingPushManager>(weak.lock());
    if (!self) return;
    if (!outcome.message) {
      self->storeCount(0);
      return;
    }
    // Working out the outcome has already sent its analytics event, although the text itself is
    // not shown here.
    self->storeCount(outcome.count);
    // The generic new-booking text: the message only decides that there is something to say.
    self->showInAppBanner(channel);
  });
}

// Acts only when the pending bookings are the page shown now; on another page it changes nothing.
// The tablet's refresh goes through the module's presenter, the phone's through the inbox
// controller itself.
void BookingPushManager::refreshBookingScreen(const std::shared_ptr<ui::ViewController>& screen) {
  if (ui::Application::shared().isPad()) {
    if (!isClass(screen, "MTBookingViewController") || !isClass(currentPage(screen), "MTBookingPendingViewController")) {
      return;
    }
    auto module = std::dynamic_pointer_cast<MTAbstractViewController>(screen);
    auto presenter = module ? std::dynamic_pointer_cast<MTFeatureRefreshProtocol>(module->modulePresenter()) : nullptr;
    if (presenter) presenter->eventUpdatePendingView();
    return;
  }
  if (!isClass(screen, "KVBookingContainerViewController")) return;
  auto page = currentPage(screen);
  if (!isClass(page, "KVBookingInboxViewController")) return;
  if (auto inbox = std::dynamic_pointer_cast<KVViewController>(page)) inbox->becomeActiveUpdate();
}

bool BookingPushManager::handleNotificationTap(const std::string&) {
  auto routerInstance = MTFeatureRouterProtocol::sharedInstance();
  auto top = routerInstance ? routerInstance->activeModalViewController() : nullptr;
  if (!top) return false;
  // Both refusals come before the tracking, so a tap that is turned down is not recorded as an
  // opened push.
  if (!KVPushPresentationHelper::userSeemsValid()) return false;
  trackPushOpened();
  if (!ui::Application::shared().isPad()) {
    if (isClass(top, "KVBookingContainerViewController")) {
      refreshBookingScreen(top);
      return true;
    }
    auto storyboard = ui::Storyboard::named(kBookingsStoryboard);
    if (!storyboard) {
      // Without the phone's bookings storyboard, the bookings module the router knows by name.
      presentModuleOverViewController(MTRouterModules::presenterWithConfiguredDependencies(kBookingPresenter), top,
                                      false);
      return true;
    }
    auto bookings = storyboard->instantiateInitialViewController();
    // With another initial controller nothing is presented, yet the tap counts as handled.
    if (!isClass(bookings, "KVBookingContainerViewController")) return true;
    auto navigation = ui::NavigationController::withRoot(bookings);
    // The close button asks the presenting controller to dismiss what it shows, and holds it
    // weakly so as not to keep it alive.
    std::weak_ptr<ui::ViewController> presenting = top;
    bookings->navigationItem()->setLeftBarButtonItem(UIBarButtonItemRedemption::imageBarButtonItem(
        "ic_cancel", UIColorMerchant::MTDarkGrayColor(), [presenting](ui::BarButtonItem&) {
          if (auto vc = presenting.lock()) vc->dismiss(true);
        }));
    // The page is chosen before the container is presented, so that it opens on the pending inbox.
    if (auto container = std::dynamic_pointer_cast<MTBookingContainerProtocol>(bookings)) {
      container->setDefaultViewController(MTBookingContainerProtocol::kPendingInbox);
    }
    top->present(navigation, true);
    return true;
  }
  // The booking screen on top, or under what is on top of it: refreshed, not opened again.
  if (isClass(top, "MTBookingViewController")) {
    refreshBookingScreen(top);
    return true;
  }
  if (isClass(top->presentingViewController(), "MTBookingViewController")) {
    refreshBookingScreen(top->presentingViewController());
    return true;
  }
  // The presenting method is called on the concrete router; with another kind of router nothing
  // opens, and the tap still counts as handled.
  if (auto router = std::dynamic_pointer_cast<MTFeatureRouter>(routerInstance)) {
    router->presentBookingViewControllerAnimated(true);
  }
  return true;
}
