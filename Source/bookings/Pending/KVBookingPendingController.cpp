#include "Source/bookings/Pending/KVBookingPendingController.h"

#include <algorithm>
#include <utility>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVBookingAPIClient.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVTokenRenewal.h"
#include "Source/backend/model/KVBooking.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/bookings/Module/KVBookingHelper.h"
#include "Source/bookings/Pending/KVBookingReplyStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVError.h"
#include "Source/shell/NSDateAddon.h"
#include "platform/net/Errors.h"
#include "platform/services/LocalNotificationCenter.h"

namespace {

KVBookingReplyStore& keptReplies() { return KVBookingReplyStore::shared(); }

bool isReply(std::int32_t type) {
  return type == KVBookingControllerAction::kTypeAccept || type == KVBookingControllerAction::kTypeDecline ||
         type == KVBookingControllerAction::kTypeAcknowledge;
}

// Nothing settled the reply: the request did not reach the back end, no answer came back from it,
// or the request ended because the login or the object store it was made for went away (a
// logout, a refusal of a login that has ended). It stays for a later try.
bool cameWithoutAnswer(const foundation::DomainError& error) {
  for (const foundation::DomainError* e = &error; e; e = e->underlyingError().get()) {
    if (KVClientSupport::isNoStoreError(*e)) return true;
    if (e->domain() == KVError::errorDomain() && e->code() == KVTokenRenewal::loggedOutError().code()) return true;
    if (e->domain() == KVBookingPendingController::kKeptDomain) return true;
    if (e->domain() != net::kErrorDomain) continue;
    if (net::statusCode(*e) != 0) return false;
    switch (e->code()) {
      case net::kErrorTimedOut:
      case net::kErrorCannotFindHost:
      case net::kErrorCannotConnectToHost:
      case net::kErrorNetworkConnectionLost:
      case net::kErrorCancelled:
        return true;
      default:
        return false;
    }
  }
  return false;
}

// A reply the merchant made in an earlier run that the back end refuses now: the screen that
// made it is gone, so the notice the inbox gives in the background tells it.
void noticeRefusal(const foundation::DomainError& error) {
  ui::LocalNotification notification;
  notification.alertBody = error.localizedFailureReason().value_or(error.localizedDescription());
  notification.soundName = services::LocalNotificationCenter::kDefaultSoundName;
  services::LocalNotificationCenter::shared().schedule(notification, 1.0);
}

}  // namespace

KVBookingPendingController& KVBookingPendingController::bookingController() {
  static KVBookingPendingController controller;
  return controller;
}

foundation::DomainError KVBookingPendingController::keptForLaterError() {
  return foundation::DomainError(kKeptDomain, 1);
}

bool KVBookingPendingController::isKeptForLater(const foundation::DomainError& error) {
  return error.domain() == kKeptDomain;
}

void KVBookingPendingController::mt_complete(const std::shared_ptr<KVActionBooking>& actionBooking, bool success,
                                             const std::optional<foundation::DomainError>& error) {
  if (actionBooking->completed) return;
  actionBooking->completed = true;
  if (actionBooking->completionBlock) actionBooking->completionBlock(success, error);
}

void KVBookingPendingController::mt_letGo(const std::shared_ptr<KVActionBooking>& actionBooking) {
  actionBooking->letGo = true;
  actionBooking->sendWork.cancel();
  if (const auto it = std::find(actionBookings_.begin(), actionBookings_.end(), actionBooking);
      it != actionBookings_.end()) {
    actionBookings_.erase(it);
    KVBookingAPIClient::releaseBooking(actionBooking->bookingId);
  }
  mt_settle(actionBooking);
  // One on its way hears of it with its answer.
  if (!actionBooking->inFlight) mt_complete(actionBooking, false, keptForLaterError());
}

void KVBookingPendingController::letGoOfMerchantReplies() {
  if (evalTimer_) evalTimer_->invalidate();
  evalTimer_.reset();
  retryWork_.cancel();
  retryWork_ = {};
  retryDelay_ = kFirstRetryDelay;
  auto all = actionBookings_;
  all.insert(all.end(), outgoing_.begin(), outgoing_.end());
  for (const auto& actionBooking : all) mt_letGo(actionBooking);
}

void KVBookingPendingController::reset() {
  if (evalTimer_) evalTimer_->invalidate();
  evalTimer_.reset();
  for (const auto& queued : actionBookings_) KVBookingAPIClient::releaseBooking(queued->bookingId);
  for (const auto& applied : outgoing_) {
    applied->sendWork.cancel();
    KVBookingAPIClient::releaseBooking(applied->bookingId);
  }
  actionBookings_.clear();
  outgoing_.clear();
  retryWork_.cancel();
  retryWork_ = {};
  retryDelay_ = kFirstRetryDelay;
}

std::string KVBookingPendingController::mt_merchant() {
  // Logged out: the user stays stored, without a token.
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  if (!user || !user->token()) return std::string();
  auto client = KVAPI::bookingClient();
  return client && client->merchantUUID() ? *client->merchantUUID() : std::string();
}

std::size_t KVBookingPendingController::inFlightCount() const {
  return static_cast<std::size_t>(
      std::count_if(outgoing_.begin(), outgoing_.end(), [](const auto& applied) { return applied->inFlight; }));
}

void KVBookingPendingController::resumeTimer() {
  if (evalTimer_ || actionBookings_.empty()) return;
  evalTimer_ = foundation::RunLoop::main().scheduleTimer(kEvaluationInterval, true,
                                                         [](foundation::Timer&) {
                                                           bookingController().evalActionBookingsTimed();
                                                         });
}

std::shared_ptr<KVMerchant> KVBookingPendingController::currentMerchant() const {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  return user ? user->merchantLogin() : nullptr;
}

std::vector<std::shared_ptr<KVBooking>> KVBookingPendingController::pendingBookings() const {
  auto merchant = currentMerchant();
  if (!merchant) return {};
  return KVBooking::filterPendingReservations(merchant->bookings());
}

std::vector<std::shared_ptr<KVBooking>> KVBookingPendingController::sortedPendingBookings() const {
  return KVBookingHelper::sortPendingBookingRequests(pendingBookings());
}

std::shared_ptr<KVBooking> KVBookingPendingController::bookingForIndex(std::size_t index) const {
  const auto sorted = sortedPendingBookings();
  return index < sorted.size() ? sorted[index] : nullptr;
}

long KVBookingPendingController::indexForBooking(const std::shared_ptr<KVBooking>& booking) const {
  if (!booking) return kNotFound;
  const auto sorted = sortedPendingBookings();
  const auto it = std::find(sorted.begin(), sorted.end(), booking);
  return it == sorted.end() ? kNotFound : static_cast<long>(it - sorted.begin());
}

std::shared_ptr<KVBooking> KVBookingPendingController::bookingWithId(const std::string& bookingId) const {
  return KVBooking::fetchWithIdentifier(bookingId);
}

void KVBookingPendingController::updateRemoteBookings(RefreshCompletion completion) {
  auto client = KVAPI::bookingClient();
  if (!client) {
    if (completion) completion(false, KVError::errorWithCode(KVError::kNotOfferedOnThisBackEnd));
    return;
  }
  client->getPendingBookingsLast90DaysWithOnCompletion(
      [completion = std::move(completion)](const auto& bookings, const auto& error) {
        auto& self = bookingController();
        // A failure keeps what is stored: a network error is no "no reservations".
        if (bookings && !error) {
          if (auto merchant = self.currentMerchant()) {
            // A booking whose reply is still open stays the merchant's, so that a refused reply
            // brings its card back, whether the back end still lists it or not.
            auto kept = *bookings;
            for (const auto& stored : merchant->bookings()) {
              if (!stored || stored->isDeleted()) continue;
              if (!KVBookingAPIClient::isBookingHeld(stored->identifier().value_or(""))) continue;
              if (std::find(kept.begin(), kept.end(), stored) == kept.end()) kept.push_back(stored);
            }
            merchant->setBookings(kept);
          }
        }
        if (completion) completion(bookings.has_value() && !error, error);
      });
}

void KVBookingPendingController::localActionFor(const KVActionBooking& actionBooking) {
  auto booking = bookingWithId(actionBooking.bookingId);
  if (!booking) return;
  booking->setMerchantSeenValue(true);
  if (actionBooking.action.type == KVBookingControllerAction::kTypeAccept) {
    booking->setBackupStatus(booking->status());
    booking->setStatus(std::string(KVBooking::kStatusConfirmed));
  } else if (actionBooking.action.type == KVBookingControllerAction::kTypeDecline) {
    booking->setBackupStatus(booking->status());
    booking->setStatus(std::string(KVBooking::kStatusMerchantDeclined));
  }
}

void KVBookingPendingController::commitActionForBooking(const std::string& bookingId) {
  if (auto booking = bookingWithId(bookingId)) booking->setBackupStatus(std::nullopt);
}

void KVBookingPendingController::rollbackActionForBookingId(const std::string& bookingId) {
  auto booking = bookingWithId(bookingId);
  if (!booking) return;
  booking->setMerchantSeenValue(false);
  if (auto backup = booking->backupStatus()) booking->setStatus(backup);
}

bool KVBookingPendingController::performAction(const KVBookingControllerAction& action, const std::string& bookingId,
                                               double delay, KVActionBooking::UpdateUIBlock updateUI,
                                               KVActionBooking::CompletionBlock completion,
                                               std::function<void()> notKept) {
  std::shared_ptr<KVActionBooking> found;
  for (const auto& queued : actionBookings_) {
    if (queued->bookingId == bookingId) found = queued;
  }
  if (action.type == KVBookingControllerAction::kTypeUndo) {
    if (!found) return false;
    actionBookings_.erase(std::find(actionBookings_.begin(), actionBookings_.end(), found));
    KVBookingAPIClient::releaseBooking(bookingId);
    keptReplies().settle(found->merchant, bookingId);
    return true;
  }
  auto booking = bookingWithId(bookingId);
  const auto pending = pendingBookings();
  if (!booking || std::find(pending.begin(), pending.end(), booking) == pending.end()) return false;
  if (!found) {
    if (action.type == KVBookingControllerAction::kTypeFlush) return false;
    found = std::make_shared<KVActionBooking>();
    actionBookings_.push_back(found);
    KVBookingAPIClient::holdBooking(bookingId);
  }
  found->bookingId = bookingId;
  if (action.type != KVBookingControllerAction::kTypeFlush) found->action = action;
  found->executionTime = foundation::RunLoop::main().now() + delay;
  found->completionBlock = std::move(completion);
  found->updateUIBlock = std::move(updateUI);
  if (action.type != KVBookingControllerAction::kTypeFlush) found->notKeptBlock = std::move(notKept);
  // Kept on disk from now on, as the card shows it made.
  if (found->merchant.empty()) found->merchant = mt_merchant();
  if (action.type != KVBookingControllerAction::kTypeFlush && !found->merchant.empty() && isReply(found->action.type)) {
    mt_keep(found);
  }
  resumeTimer();
  return true;
}

void KVBookingPendingController::mt_keep(const std::shared_ptr<KVActionBooking>& actionBooking) {
  keptReplies().keep({actionBooking->merchant, actionBooking->bookingId, actionBooking->action.type,
                      actionBooking->action.jsonParams, false});
  // A reply that cannot be kept on disk is still sent; its card says so, unless the answer came
  // first (the card shows that answer then).
  std::weak_ptr<KVActionBooking> weak = actionBooking;
  keptReplies().whenWritten([weak](bool saved) {
    auto kept = weak.lock();
    if (!saved && kept && !kept->completed && kept->notKeptBlock) kept->notKeptBlock();
  });
}

bool KVBookingPendingController::sendNow(const KVBookingControllerAction& action, const std::string& bookingId,
                                         KVActionBooking::CompletionBlock completion, std::function<void()> notKept) {
  if (!isReply(action.type) || !bookingWithId(bookingId)) return false;
  auto actionBooking = std::make_shared<KVActionBooking>();
  actionBooking->bookingId = bookingId;
  actionBooking->action = action;
  actionBooking->completionBlock = std::move(completion);
  actionBooking->notKeptBlock = std::move(notKept);
  actionBooking->merchant = mt_merchant();
  if (!actionBooking->merchant.empty()) mt_keep(actionBooking);
  KVBookingAPIClient::holdBooking(bookingId);
  outgoing_.push_back(actionBooking);
  mt_send(actionBooking);
  return true;
}

void KVBookingPendingController::evalActionBookings(bool force) {
  if (actionBookings_.empty()) {
    if (evalTimer_) evalTimer_->invalidate();
    evalTimer_.reset();
    return;
  }
  const foundation::TimeInterval now = foundation::RunLoop::main().now();
  // A copy: a UI block may queue or undo replies while this pass runs.
  const auto queue = actionBookings_;
  for (const auto& actionBooking : queue) {
    if (actionBooking->action.type == KVBookingControllerAction::kTypeNone && actionBooking->executionTime != 0) {
      // Not a reply: dropped, and its booking no longer held.
      actionBooking->executionTime = 0;
      KVBookingAPIClient::releaseBooking(actionBooking->bookingId);
      keptReplies().settle(actionBooking->merchant, actionBooking->bookingId);
      continue;
    }
    if (actionBooking->executionTime == 0) continue;
    if (!force && actionBooking->executionTime > now) continue;
    actionBooking->executionTime = 0;
    const long index = indexForBookingId(actionBooking->bookingId);
    localActionFor(*actionBooking);
    outgoing_.push_back(actionBooking);
    actionBooking->sendWork = foundation::RunLoop::main().postAfter(
        kSendDelay, [actionBooking] { bookingController().mt_send(actionBooking); });
    if (actionBooking->updateUIBlock) actionBooking->updateUIBlock(index);
  }
  actionBookings_.erase(std::remove_if(actionBookings_.begin(), actionBookings_.end(),
                                       [](const auto& queued) { return queued->executionTime == 0; }),
                        actionBookings_.end());
}

void KVBookingPendingController::mt_settle(const std::shared_ptr<KVActionBooking>& actionBooking) {
  const auto it = std::find(outgoing_.begin(), outgoing_.end(), actionBooking);
  // Forgotten meanwhile (reset): its hold went with it.
  if (it == outgoing_.end()) return;
  outgoing_.erase(it);
  KVBookingAPIClient::releaseBooking(actionBooking->bookingId);
}

void KVBookingPendingController::mt_send(const std::shared_ptr<KVActionBooking>& actionBooking) {
  if (actionBooking->sent || actionBooking->letGo) return;
  actionBooking->sendWork.cancel();
  const std::string merchant = mt_merchant();
  if (merchant.empty() || (!actionBooking->merchant.empty() && merchant != actionBooking->merchant)) {
    // Nobody, or another merchant than the one it was made for, is logged in now: it waits on
    // disk for its own merchant's next login.
    mt_letGo(actionBooking);
    return;
  }
  if (!bookingWithId(actionBooking->bookingId)) {
    // Nothing to name in the request path: refuse without a request.
    mt_settle(actionBooking);
    keptReplies().settle(actionBooking->merchant, actionBooking->bookingId);
    mt_complete(actionBooking, false, KVError::errorWithCode(13000, "unknown reservation request"));
    return;
  }
  actionBooking->sent = true;
  actionBooking->inFlight = true;
  // On disk before it leaves: a kill before its answer must not make a later send look like a
  // first one.
  keptReplies().markAttempted(actionBooking->merchant, actionBooking->bookingId);
  keptReplies().whenWritten([actionBooking](bool) { bookingController().mt_put(actionBooking); });
}

void KVBookingPendingController::mt_put(const std::shared_ptr<KVActionBooking>& actionBooking) {
  auto booking = bookingWithId(actionBooking->bookingId);
  auto client = KVAPI::bookingClient();
  if (actionBooking->letGo || !booking || !client || mt_merchant() != actionBooking->merchant) {
    // A logout or a change of merchant came while the note was written.
    mt_answered(actionBooking, keptForLaterError());
    return;
  }
  client->modifyBooking(booking, actionBooking->action.modifyAction(), actionBooking->action.jsonParams,
                        [actionBooking](const auto&, const auto& error) {
                          bookingController().mt_answered(actionBooking, error);
                        });
}

void KVBookingPendingController::mt_answered(const std::shared_ptr<KVActionBooking>& actionBooking,
                                             const std::optional<foundation::DomainError>& error) {
  actionBooking->inFlight = false;
  if (error && cameWithoutAnswer(*error)) {
    mt_unanswered(actionBooking);
    return;
  }
  if (error && error->code() == 12000 && actionBooking->attempted && !actionBooking->letGo) {
    mt_check(actionBooking, *error);
    return;
  }
  mt_finish(actionBooking, error);
}

void KVBookingPendingController::mt_unanswered(const std::shared_ptr<KVActionBooking>& actionBooking) {
  actionBooking->attempted = true;
  actionBooking->sent = false;
  if (actionBooking->letGo || std::find(outgoing_.begin(), outgoing_.end(), actionBooking) == outgoing_.end()) {
    mt_complete(actionBooking, false, keptForLaterError());
    return;
  }
  // Nothing settled it: it stays applied, held and kept, and goes again later.
  mt_scheduleRetry();
}

void KVBookingPendingController::mt_check(const std::shared_ptr<KVActionBooking>& actionBooking,
                                          const foundation::DomainError& refusal) {
  auto client = KVAPI::bookingClient();
  if (!client) {
    mt_unanswered(actionBooking);
    return;
  }
  // What the reply asked for, as a listing shows it.
  std::vector<std::string> statuses;
  std::optional<bool> seen;
  switch (actionBooking->action.type) {
    case KVBookingControllerAction::kTypeAccept: statuses = {KVBooking::kStatusConfirmed}; break;
    case KVBookingControllerAction::kTypeDecline: statuses = {KVBooking::kStatusMerchantDeclined}; break;
    default: seen = true; break;
  }
  // A window wide enough for the request however long the reply waited, and its agreed time.
  const auto now = foundation::Date::now();
  auto from = NSDateAddon::dateBySubstractingCalendarDays(now, 90);
  auto until = NSDateAddon::dateByAddingCalendarDays(now, 180);
  if (auto booking = bookingWithId(actionBooking->bookingId)) {
    if (const auto date = booking->sortingDate()) {
      from = std::min(from, NSDateAddon::dateBySubstractingCalendarDays(*date, 1));
      until = std::max(until, NSDateAddon::dateByAddingCalendarDays(*date, 90));
    }
  }
  actionBooking->inFlight = true;
  client->findBookingFrom(from, until, statuses, seen, actionBooking->bookingId,
                          [actionBooking, refusal](bool listed, const auto& error) {
                            auto& self = bookingController();
                            actionBooking->inFlight = false;
                            // Not known whether it was taken: it goes again later.
                            if (error) {
                              self.mt_unanswered(actionBooking);
                              return;
                            }
                            // Taken by the earlier send: done, nothing to tell.
                            self.mt_finish(actionBooking, listed ? std::nullopt : std::optional(refusal));
                          });
}

void KVBookingPendingController::mt_finish(const std::shared_ptr<KVActionBooking>& actionBooking,
                                           const std::optional<foundation::DomainError>& error) {
  retryDelay_ = kFirstRetryDelay;
  const std::string bookingId = actionBooking->bookingId;
  mt_settle(actionBooking);
  keptReplies().settle(actionBooking->merchant, bookingId);
  if (!actionBooking->letGo) {
    if (error) {
      if (actionBooking->stub) {
        if (auto stub = bookingWithId(bookingId)) stub->deleteEntity();
      } else {
        rollbackActionForBookingId(bookingId);
      }
    } else {
      commitActionForBooking(bookingId);
    }
  }
  mt_complete(actionBooking, !error, error);
  // Kept replies of an earlier run go one after the other.
  if (actionBooking->replayed && !actionBooking->letGo) {
    foundation::RunLoop::main().post([] { bookingController().mt_replayNext(); });
  }
}

void KVBookingPendingController::mt_scheduleRetry() {
  if (retryWork_.isPending()) return;
  const double delay = retryDelay_;
  retryDelay_ = std::min(kMaxRetryDelay, retryDelay_ * 2);
  retryWork_ = foundation::RunLoop::main().postAfter(delay, [] { bookingController().resendKeptReplies(); });
}

void KVBookingPendingController::resendKeptReplies() {
  retryWork_.cancel();
  retryWork_ = {};
  if (mt_merchant().empty()) return;
  // Those of this run whose send got no answer.
  const auto applied = outgoing_;
  for (const auto& actionBooking : applied) {
    if (!actionBooking->sent && !actionBooking->sendWork.isPending()) mt_send(actionBooking);
  }
  mt_replayNext();
}

void KVBookingPendingController::mt_replayNext() {
  const std::string merchant = mt_merchant();
  if (merchant.empty()) return;
  // One of an earlier run at a time: the next goes when this one is answered.
  if (std::any_of(outgoing_.begin(), outgoing_.end(), [](const auto& applied) { return applied->replayed; })) return;
  auto holds = [this](const std::string& bookingId) {
    auto same = [&](const auto& kept) { return kept->bookingId == bookingId; };
    return std::any_of(actionBookings_.begin(), actionBookings_.end(), same) ||
           std::any_of(outgoing_.begin(), outgoing_.end(), same);
  };
  for (const auto& reply : keptReplies().replies(merchant)) {
    if (holds(reply.bookingId)) continue;
    if (!isReply(reply.type)) {
      keptReplies().settle(merchant, reply.bookingId);
      continue;
    }
    auto actionBooking = std::make_shared<KVActionBooking>();
    actionBooking->bookingId = reply.bookingId;
    actionBooking->action = KVBookingControllerAction(reply.type, reply.params);
    actionBooking->merchant = merchant;
    actionBooking->replayed = true;
    actionBooking->attempted = reply.attempted;
    actionBooking->completionBlock = [](bool, const std::optional<foundation::DomainError>& error) {
      if (error && !isKeptForLater(*error)) noticeRefusal(*error);
    };
    if (!bookingWithId(reply.bookingId)) {
      // Not listed yet in this run: its identifier stands in for it until the answer.
      auto stub = KVBooking::createEntity();
      stub->setIdentifier(reply.bookingId);
      actionBooking->stub = true;
    }
    KVBookingAPIClient::holdBooking(reply.bookingId);
    localActionFor(*actionBooking);
    outgoing_.push_back(actionBooking);
    mt_send(actionBooking);
    return;
  }
}

void KVBookingPendingController::performAllPendingActionsWithoutUIupdate() {
  if (evalTimer_) evalTimer_->invalidate();
  evalTimer_.reset();
  for (const auto& queued : actionBookings_) queued->updateUIBlock = nullptr;
  evalActionBookings(true);
}

void KVBookingPendingController::performAllPendingActionsNow() {
  performAllPendingActionsWithoutUIupdate();
  // A copy: an answer that comes at once settles its reply while this runs.
  const auto applied = outgoing_;
  for (const auto& actionBooking : applied) mt_send(actionBooking);
}
