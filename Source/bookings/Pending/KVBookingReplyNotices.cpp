#include "Source/bookings/Pending/KVBookingReplyNotices.h"

#include <algorithm>
#include <utility>

#include "Source/bookings/Pending/KVBookingPendingController.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/InAppNotification.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/ui/Application.h"

KVBookingReplyNotices& KVBookingReplyNotices::shared() {
  static KVBookingReplyNotices notices;
  return notices;
}

std::shared_ptr<InAppNotification> KVBookingReplyNotices::banner() {
  if (!banner_) banner_ = std::make_shared<InAppNotification>();
  return banner_;
}

void KVBookingReplyNotices::reset() {
  gathered_.clear();
  work_.cancel();
  work_ = {};
  banner_.reset();
}

void KVBookingReplyNotices::refused(const KVBookingReplyStore::Refusal& refusal, bool now) {
  // On disk already (the queue keeps it before its reply leaves the file) until it is told.
  if (now) mt_gather({refusal});
}

void KVBookingReplyNotices::tellKept(const std::string& merchant) {
  mt_gather(KVBookingReplyStore::shared().refusals(merchant));
}

std::string KVBookingReplyNotices::wordsOf(const KVBookingReplyStore::Refusal& refusal) {
  // Our own refusals in their code's words, whatever was written with them (an earlier version's
  // developer text, another language).
  if (refusal.code != 0) {
    if (auto words = KVError::defaultMessageForCode(refusal.code); words && !words->empty()) return *words;
  }
  return refusal.reason;
}

void KVBookingReplyNotices::mt_gather(const std::vector<KVBookingReplyStore::Refusal>& refusals) {
  bool added = false;
  for (const auto& refusal : refusals) {
    // One refusal is one of the count, however often it was heard or kept.
    const bool gathered = std::any_of(gathered_.begin(), gathered_.end(), [&](const auto& held) {
      return held.merchant == refusal.merchant && held.bookingId == refusal.bookingId && held.type == refusal.type;
    });
    if (gathered) continue;
    gathered_.push_back(refusal);
    added = true;
  }
  if (added) mt_schedule(kGatherDelay);
}

void KVBookingReplyNotices::keepUntold() {
  // On disk from the moment they were heard: they are told at the next start.
  gathered_.clear();
  work_.cancel();
  work_ = {};
}

void KVBookingReplyNotices::mt_schedule(double delay) {
  if (work_.isPending()) return;
  work_ = foundation::RunLoop::main().postAfter(delay, [] { shared().mt_tell(); });
}

void KVBookingReplyNotices::mt_tell() {
  work_ = {};
  if (gathered_.empty()) return;
  if (holding_ && holding_()) {
    mt_schedule(kGatherDelay);
    return;
  }
  // Only the logged-in merchant's are told; another's wait on disk for their own login.
  const std::string merchant = KVBookingPendingController::loggedInMerchant();
  std::vector<KVBookingReplyStore::Refusal> told;
  std::vector<KVBookingReplyStore::Refusal> others;
  for (auto& refusal : gathered_) {
    (!merchant.empty() && refusal.merchant == merchant ? told : others).push_back(std::move(refusal));
  }
  gathered_.clear();
  // Another merchant's stay on disk (never taken off) for their own login.
  if (told.empty()) return;
  // The banner needs a window to slide into; without one the desktop notification tells it.
  const bool active = ui::Application::shared().applicationState() == ui::ApplicationState::Active &&
                      ui::Application::shared().keyWindow();
  if (active && banner()->notificationVisible()) {
    // One message at a time: this one follows once the banner has gone (it may wait behind an
    // alert for long: woken by its going, not by looking again and again).
    gathered_ = std::move(told);
    banner()->setGoneBlock([] { shared().mt_schedule(0); });
    return;
  }
  const std::string single = told.size() == 1 ? wordsOf(told.front()) : std::string();
  std::string text = !single.empty() ? single
                                     : KVLocalizedFormat("bookings_replies_refused_count", {std::to_string(told.size())});
  if (active) {
    // Told once it is on screen (a banner waits behind an alert or a pop-up): then no longer kept.
    banner()->setupNotificationWithTitle(text, "ic_booking", {}, {});
    banner()->setShownBlock([told] { KVBookingReplyStore::shared().forgetRefusals(told); });
    banner()->showNotificationWithAutohide(true);
    return;
  }
  ui::LocalNotification notification;
  notification.alertBody = text;
  notification.soundName = services::LocalNotificationCenter::kDefaultSoundName;
  services::LocalNotificationCenter::shared().presentNow(notification);
  // Told: no longer kept.
  KVBookingReplyStore::shared().forgetRefusals(told);
}
