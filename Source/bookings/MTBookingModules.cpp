#include "Source/bookings/MTBookingModules.h"

#include "Source/bookings/Module/MTBookingPresenter.h"
#include "Source/bookings/Pending/KVBookingPendingController.h"
#include "Source/bookings/Pending/KVBookingReplyStore.h"
#include "Source/bookings/Phone/KVBookingContainerViewController.h"
#include "Source/bookings/Tablet/MTBookingViewController.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/KVQuitFlush.h"
#include "Source/shell/MTMerchantData.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/LocalNotificationCenter.h"

void MTBookingModules::registerModules() {
  MTBookingViewController::registerStoryboard();
  // The phone's bookings: the container with the pending inbox and the day calendar.
  KVBookingContainerViewController::registerStoryboard();
  MTRouterModules::registerPresenterClass("MTBookingPresenter",
                                          [] { return MTBookingPresenter::presenterWithConfiguredDependencies(); });
  registerQuitFlush();
  registerKeptReplies();
}

void MTBookingModules::registerKeptReplies() {
  // The replies kept from an earlier run go once the merchant they belong to is in: at a start
  // with the login restored, after a login and after a change of merchant.
  static foundation::ObserverToken ready;
  static foundation::ObserverToken changed;
  auto& center = foundation::NotificationCenter::defaultCenter();
  if (ready.valid()) center.removeObserver(ready);
  if (changed.valid()) center.removeObserver(changed);
  // A logout or a change of merchant lets go of the replies this run holds; they stay on disk.
  static MTMerchantData::Registration letGo;
  letGo = MTMerchantData::shared().add("booking replies in this run", [] {
    KVBookingPendingController::bookingController().letGoOfMerchantReplies();
  });
  auto resend = [](const foundation::Notification&) {
    KVBookingPendingController::bookingController().resendKeptReplies();
  };
  ready = center.addObserver(MTDashboardReadyNotification, resend);
  changed = center.addObserver(MTMerchantDidChangeNotification, resend);
  static foundation::ObserverToken lifted;
  if (lifted.valid()) center.removeObserver(lifted);
  lifted = center.addObserver(KVApplicationBlockDidLiftNotification, [](const foundation::Notification&) {
    KVBookingPendingController::bookingController().retryAfterLift();
  });
}

void MTBookingModules::registerQuitFlush() {
  // A reply the card already showed as made is sent before the application ends.
  KVQuitFlush::registerFlush(
      "bookings.replies",
      [] {
        auto& queue = KVBookingPendingController::bookingController();
        queue.performAllPendingActionsNow();
        // A reply whose send finds no back end stays kept on disk for the next start: the quit
        // waits only for the answers of the sends on their way, not for a check.
        return [&queue] { return queue.sendsOutCount() == 0; };
      },
      [](bool) {
        // Answered or not, a reply is lost only when it is not on disk either.
        auto& kept = KVBookingReplyStore::shared();
        if (kept.waitForWrites()) return;
        // Once more, as the defaults do at quit.
        kept.rewrite();
        if (kept.waitForWrites()) return;
        // Compared reply by reply with the merchant's last word: a reply taken back or replaced
        // on disk does not stand for the one that replaced it.
        const std::size_t lost = kept.notOnDisk();
        const std::size_t takenBack = kept.takenBackOnDisk();
        foundation::Log::error("quit: booking replies without an answer not kept on disk: ", lost);
        if (takenBack != 0) {
          foundation::Log::error("quit: booking replies taken back or replaced still on disk: ", takenBack);
        }
        if (lost == 0 && takenBack == 0) return;
        // The merchant hears it from the desktop, as the card's "it will still be sent" no longer
        // holds, and what may still go at the next start.
        std::string text;
        if (lost != 0) text = KVLocalizedString("bookings_replies_lost_at_quit");
        if (takenBack != 0) {
          if (!text.empty()) text += " ";
          text += KVLocalizedString("bookings_replies_taken_back_at_quit");
        }
        ui::LocalNotification notification;
        notification.alertBody = text;
        notification.soundName = services::LocalNotificationCenter::kDefaultSoundName;
        services::LocalNotificationCenter::shared().presentNow(notification);
      });
}
