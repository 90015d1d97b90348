#include "Source/bookings/Pending/KVBookingPendingController.h"

#include <algorithm>
#include <any>
#include <utility>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVBookingAPIClient.h"
#include "Source/backend/KVOutcomeCheck.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/backend/KVRequestOutcome.h"
#include "Source/backend/KVTokenRenewal.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/backend/model/KVBooking.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVStatusText.h"
#include "Source/backend/model/KVUser.h"
#include "Source/bookings/Module/KVBookingHelper.h"
#include "Source/bookings/Pending/KVBookingReplyNotices.h"
#include "Source/bookings/Pending/KVBookingReplyStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVError.h"
#include "Source/shell/NSDateAddon.h"
#include "platform/foundation/Log.h"

namespace {

KVBookingReplyStore& keptReplies() { return KVBookingReplyStore::shared(); }

bool isReply(std::int32_t type) {
  return type == KVBookingControllerAction::kTypeAccept || type == KVBookingControllerAction::kTypeDecline ||
         type == KVBookingControllerAction::kTypeAcknowledge;
}

using State = KVActionBooking::State;
using Origin = KVActionBooking::Origin;

// What the merchant is told of a refusal.
std::string reasonOf(const foundation::DomainError& error) {
  return error.localizedFailureReason().value_or(error.localizedDescription());
}

// The reply's entry with the one keeper of actions left not known.
KVActionKey actionKeyOf(const std::string& merchant, const std::string& bookingId) {
  return {merchant, KVActionKind::kBookingReply, bookingId};
}
KVActionKey actionKeyOf(const KVActionBooking& actionBooking) {
  return actionKeyOf(actionBooking.merchant, actionBooking.bookingId);
}

// The reply as its file keeps it, sent: what the keeper holds while its outcome is not known.
KVBookingReplyStore::Reply sentReplyOf(const KVActionBooking& actionBooking) {
  return {actionBooking.merchant, actionBooking.bookingId, actionBooking.action.type, actionBooking.action.jsonParams,
          true};
}

// Taken back or settled: neither the file nor the keeper holds it any longer.
void forgetReply(const std::string& merchant, const std::string& bookingId) {
  keptReplies().settle(merchant, bookingId);
  KVUnsettledActions::shared().forget(actionKeyOf(merchant, bookingId));
}

KVBookingReplyStore::Refusal refusalOf(const KVActionBooking& actionBooking, const foundation::DomainError& error) {
  // Our own code is kept with it: a later start tells it in that code's words.
  const long code = error.domain() == KVError::errorDomain() ? error.code() : 0;
  return {actionBooking.merchant, actionBooking.bookingId, actionBooking.action.type, reasonOf(error), code};
}

// The stored booking already shows the reply.
bool showsReply(const KVBooking& booking, std::int32_t type) {
  switch (type) {
    case KVBookingControllerAction::kTypeAccept: return booking.status() == KVBooking::kStatusConfirmed;
    case KVBookingControllerAction::kTypeDecline: return booking.status() == KVBooking::kStatusMerchantDeclined;
    default: return booking.merchantSeenValue();
  }
}

}  // namespace

KVBookingPendingController& KVBookingPendingController::bookingController() {
  static KVBookingPendingController controller;
  return controller;
}

foundation::DomainError KVBookingPendingController::keptForLaterError() {
  return foundation::DomainError(kKeptDomain, 1);
}

foundation::DomainError KVBookingPendingController::replyUnderWayError() {
  return foundation::DomainError(kKeptDomain, 2);
}

bool KVBookingPendingController::isNoFailure(const foundation::DomainError& error) {
  return error.domain() == kKeptDomain;
}

void KVBookingPendingController::mt_complete(const std::shared_ptr<KVActionBooking>& actionBooking, bool success,
                                             const std::optional<foundation::DomainError>& error) {
  // Exactly once: emptied before it runs.
  auto completion = std::exchange(actionBooking->completionBlock, nullptr);
  if (completion) completion(success, error);
}

void KVBookingPendingController::mt_drop(const std::shared_ptr<KVActionBooking>& actionBooking) {
  actionBooking->sendWork.cancel();
  bool held = false;
  for (auto* list : {&actionBookings_, &outgoing_}) {
    if (const auto it = std::find(list->begin(), list->end(), actionBooking); it != list->end()) {
      list->erase(it);
      held = true;
    }
  }
  // Forgotten meanwhile (reset): its hold went with it.
  if (held) KVBookingAPIClient::releaseBooking(actionBooking->bookingId);
}

void KVBookingPendingController::mt_letGo(const std::shared_ptr<KVActionBooking>& actionBooking) {
  actionBooking->sendWork.cancel();
  // One on its way stays held and is followed: its answer settles it. A second clearing (the
  // logout's, then the next login's) finds it let go of already.
  if (actionBooking->state == State::kLetGoSending) return;
  if (KVActionBooking::allows(actionBooking->state, State::kLetGoSending)) {
    mt_move(actionBooking, State::kLetGoSending);
    return;
  }
  // One whose send ended without an answer, and its merchant is back (the login's clearing): its
  // request may still reach the back end, so it goes at its retry time, not at once as a kept one.
  if (actionBooking->state == State::kUnanswered && !actionBooking->merchant.empty() &&
      actionBooking->merchant == loggedInMerchant()) {
    return;
  }
  if (!mt_move(actionBooking, State::kDone)) return;
  mt_drop(actionBooking);
  mt_complete(actionBooking, false, keptForLaterError());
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
  if (std::any_of(outgoing_.begin(), outgoing_.end(),
                  [](const auto& applied) { return applied->state == State::kUnanswered; })) {
    mt_scheduleRetry();
  }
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
  quitting_ = false;
  KVBookingReplyNotices::shared().reset();
}

std::string KVBookingPendingController::loggedInMerchant() {
  // Logged out: the user stays stored, without a token.
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  if (!user || !user->token()) return std::string();
  auto client = KVAPI::bookingClient();
  return client && client->merchantUUID() ? *client->merchantUUID() : std::string();
}

std::size_t KVBookingPendingController::inFlightCount() const {
  return static_cast<std::size_t>(
      std::count_if(outgoing_.begin(), outgoing_.end(), [](const auto& applied) { return applied->isOut(); }));
}

std::size_t KVBookingPendingController::sendsOutCount() const {
  return static_cast<std::size_t>(std::count_if(outgoing_.begin(), outgoing_.end(), [](const auto& applied) {
    return applied->isOut() && !applied->checking;
  }));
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
          self.applyHeldReplies();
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

std::shared_ptr<KVActionBooking> KVBookingPendingController::replyFor(const std::string& bookingId) const {
  for (const auto* list : {&actionBookings_, &outgoing_}) {
    for (const auto& held : *list) {
      if (held->bookingId == bookingId && held->state != State::kDone) return held;
    }
  }
  return nullptr;
}

bool KVBookingPendingController::waitsForReply(const KVBooking& booking) {
  return !KVStatusText::equalIgnoringCase(booking.status(), KVBooking::kStatusConfirmed) &&
         !KVStatusText::equalIgnoringCase(booking.status(), KVBooking::kStatusMerchantDeclined) &&
         !booking.merchantSeenValue();
}

bool KVBookingPendingController::holdsReplyFor(const std::string& bookingId) const {
  if (replyFor(bookingId)) return true;
  const std::string merchant = loggedInMerchant();
  return !merchant.empty() && keptReplies().contains(merchant, bookingId);
}

void KVBookingPendingController::applyHeldReplies() {
  const std::string merchant = loggedInMerchant();
  if (merchant.empty()) return;
  for (const auto& applied : outgoing_) {
    if (applied->merchant != merchant || applied->state == State::kDone) continue;
    auto booking = bookingWithId(applied->bookingId);
    if (booking && !showsReply(*booking, applied->action.type)) localActionFor(*applied);
  }
}

void KVBookingPendingController::addAudience(const std::weak_ptr<KVBookingReplyAudience>& audience) {
  audiences_.erase(std::remove_if(audiences_.begin(), audiences_.end(), [](const auto& held) { return held.expired(); }),
                   audiences_.end());
  const auto same = [&](const auto& held) { return !held.owner_before(audience) && !audience.owner_before(held); };
  if (std::none_of(audiences_.begin(), audiences_.end(), same)) audiences_.push_back(audience);
}

bool KVBookingPendingController::performAction(const KVBookingControllerAction& action, const std::string& bookingId,
                                               double delay, KVActionBooking::UpdateUIBlock updateUI,
                                               KVActionBooking::CompletionBlock completion,
                                               std::function<void()> notKept) {
  std::shared_ptr<KVActionBooking> waiting;
  for (const auto& queued : actionBookings_) {
    if (queued->bookingId == bookingId && queued->state == State::kWaiting) waiting = queued;
  }
  if (action.type == KVBookingControllerAction::kTypeUndo) {
    if (!waiting || !mt_move(waiting, State::kDone)) return false;
    mt_drop(waiting);
    forgetReply(waiting->merchant, bookingId);
    return true;
  }
  if (action.type == KVBookingControllerAction::kTypeFlush) {
    if (!waiting) return false;
    // Due at the next tick; its card may be another one now.
    waiting->executionTime = foundation::RunLoop::main().uptime() + std::max(0.0, delay);
    waiting->completionBlock = std::move(completion);
    waiting->updateUIBlock = std::move(updateUI);
    resumeTimer();
    return true;
  }
  // One reply per booking, whatever the state of the one held.
  if (holdsReplyFor(bookingId)) return false;
  auto booking = bookingWithId(bookingId);
  if (!booking) return false;
  const bool atOnce = delay < 0;
  if (!atOnce) {
    // Answered or seen already: no reply to wait for. A request whose time has passed while its
    // card was shown still takes it: whether it may be answered is the back end's to say, and its
    // answer is told as any other.
    if (!waitsForReply(*booking)) return false;
  } else if (!isReply(action.type)) {
    return false;
  }
  auto reply = std::make_shared<KVActionBooking>();
  reply->bookingId = bookingId;
  reply->action = action;
  reply->executionTime = atOnce ? 0 : foundation::RunLoop::main().uptime() + delay;
  reply->completionBlock = std::move(completion);
  reply->updateUIBlock = std::move(updateUI);
  reply->notKeptBlock = std::move(notKept);
  reply->merchant = loggedInMerchant();
  // A new word for the booking: nothing of an earlier one is looked up in its place.
  KVUnsettledActions::shared().forget(actionKeyOf(*reply));
  KVBookingAPIClient::holdBooking(bookingId);
  // Kept on disk from now on, as the card shows it made.
  if (!reply->merchant.empty() && isReply(action.type)) mt_keep(reply);
  if (atOnce) {
    if (!mt_move(reply, State::kApplied)) return false;
    mt_apply(reply);
    mt_send(reply);
    return true;
  }
  actionBookings_.push_back(reply);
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
    if (!saved && kept && kept->state != State::kDone && kept->notKeptBlock) kept->notKeptBlock();
  });
}

void KVBookingPendingController::mt_apply(const std::shared_ptr<KVActionBooking>& actionBooking) {
  localActionFor(*actionBooking);
  outgoing_.push_back(actionBooking);
}

void KVBookingPendingController::evalActionBookings(bool force) {
  if (actionBookings_.empty()) {
    if (evalTimer_) evalTimer_->invalidate();
    evalTimer_.reset();
    return;
  }
  const foundation::TimeInterval now = foundation::RunLoop::main().uptime();
  // A copy: a UI block may queue or undo replies while this pass runs.
  const auto queue = actionBookings_;
  for (const auto& actionBooking : queue) {
    if (actionBooking->state != State::kWaiting) continue;
    if (actionBooking->action.type == KVBookingControllerAction::kTypeNone) {
      // Not a reply: dropped, and its booking no longer held.
      if (!mt_move(actionBooking, State::kDone)) continue;
      mt_drop(actionBooking);
      forgetReply(actionBooking->merchant, actionBooking->bookingId);
      continue;
    }
    if (!force && actionBooking->executionTime > now) continue;
    actionBooking->executionTime = 0;
    if (!mt_move(actionBooking, State::kApplied)) continue;
    const long index = indexForBookingId(actionBooking->bookingId);
    actionBookings_.erase(std::find(actionBookings_.begin(), actionBookings_.end(), actionBooking));
    mt_apply(actionBooking);
    actionBooking->sendWork = foundation::RunLoop::main().postAfter(
        kSendDelay, [actionBooking] { bookingController().mt_send(actionBooking); });
    if (actionBooking->updateUIBlock) actionBooking->updateUIBlock(index);
  }
}

void KVBookingPendingController::mt_send(const std::shared_ptr<KVActionBooking>& actionBooking) {
  if (actionBooking->state != State::kApplied && actionBooking->state != State::kUnanswered) return;
  actionBooking->sendWork.cancel();
  const std::string merchant = loggedInMerchant();
  if (merchant.empty() || (!actionBooking->merchant.empty() && merchant != actionBooking->merchant)) {
    // Nobody, or another merchant than the one it was made for, is logged in now: it waits on
    // disk for its own merchant's next login.
    mt_letGo(actionBooking);
    return;
  }
  if (!mt_move(actionBooking, State::kSending)) return;
  if (!bookingWithId(actionBooking->bookingId)) {
    // Nothing to name in the request path: refuse without a request.
    mt_finish(actionBooking, KVError::errorWithCode(13000));
    return;
  }
  // The one keeper of actions left not known looks the booking up first when an earlier send of
  // the reply may have reached the back end (its look-up asks whether the booking still waits for a
  // reply too), and sends it only when the booking does not hold it; its answer (a 409 too) is
  // then settled by the booking's state.
  auto answer = std::make_shared<std::optional<foundation::DomainError>>();
  KVUnsettledActions::Action action;
  action.key = actionKeyOf(*actionBooking);
  action.sent = sentReplyOf(*actionBooking);
  action.check = [actionBooking](const std::any* earlier) {
    return mt_checking(actionBooking, earlier ? mt_resendCheck(actionBooking) : mt_stateCheck(actionBooking));
  };
  action.send = [actionBooking, answer](KVUnsettledActions::SendCompletion sent) {
    // A look-up first is over: what goes now is a send, which a quit waits for.
    mt_checkOver(actionBooking);
    bookingController().mt_noteAndPut(actionBooking, [answer, sent](const std::optional<foundation::DomainError>& error) {
      *answer = error;
      sent(error);
    });
  };
  action.refusalMayBeDone = KVOutcomeCheck::isConflict;
  KVUnsettledActions::shared().perform(std::move(action), [actionBooking, answer](const KVActionResult& result) {
    bookingController().mt_settled(actionBooking, result, *answer);
  });
}

void KVBookingPendingController::mt_settled(const std::shared_ptr<KVActionBooking>& actionBooking,
                                            const KVActionResult& result,
                                            const std::optional<foundation::DomainError>& answer) {
  mt_checkOver(actionBooking);
  if (actionBooking->state == State::kDone) return;
  mt_takeBack(actionBooking);
  switch (result.kind) {
    case KVActionResult::Kind::kDone: mt_finish(actionBooking, std::nullopt); return;
    case KVActionResult::Kind::kRefused:
    case KVActionResult::Kind::kOtherwise: mt_finish(actionBooking, result.error); return;
    case KVActionResult::Kind::kNotDone:
      // Its send may still reach the back end (the file says it was attempted): looked up again
      // before the next one.
      if (KVRequestOutcomes::of(answer) == KVRequestOutcome::kUnknown) {
        KVUnsettledActions::shared().keep(actionKeyOf(*actionBooking), sentReplyOf(*actionBooking),
                                          KVError::errorWithCode(KVError::kOutcomeUnknown, *answer));
      }
      mt_tryLater(actionBooking);
      return;
    case KVActionResult::Kind::kNotKnown: mt_tryLater(actionBooking); return;
  }
}

KVOutcomeCheck::StateCheck KVBookingPendingController::mt_resendCheck(
    const std::shared_ptr<KVActionBooking>& actionBooking) {
  return [actionBooking](const KVOutcomeCheck::StateCompletion& done) {
    mt_stateCheck(actionBooking)([actionBooking, done](KVActionState state,
                                                       const std::optional<foundation::DomainError>& error) {
      // An acknowledge changes nothing another device could have answered.
      const bool answerable = actionBooking->action.type == KVBookingControllerAction::kTypeAccept ||
                              actionBooking->action.type == KVBookingControllerAction::kTypeDecline;
      if (state != KVActionState::kNotDone || !answerable) {
        done(state, error);
        return;
      }
      // Past the check's deadline nothing more is asked.
      if (!actionBooking->checking) return;
      mt_find(actionBooking, {KVBooking::kStatusRequested}, std::nullopt,
              [done](bool waiting, const std::optional<foundation::DomainError>& found) {
                if (found) {
                  done(KVActionState::kNotKnown, found);
                } else if (waiting) {
                  done(KVActionState::kNotDone, std::nullopt);
                } else {
                  // Answered otherwise meanwhile (the record cannot tell by whom): what a send
                  // would have drawn, a 409, without the send.
                  done(KVActionState::kOtherwise, KVError::errorWithCode(12000));
                }
              });
    });
  };
}

KVOutcomeCheck::StateCheck KVBookingPendingController::mt_checking(const std::shared_ptr<KVActionBooking>& actionBooking,
                                                                  KVOutcomeCheck::StateCheck check) {
  return [actionBooking, check = std::move(check)](const KVOutcomeCheck::StateCompletion& done) {
    actionBooking->checking = true;
    // The next kept reply of an earlier run does not wait for this one's check.
    if (actionBooking->origin != Origin::kThisRun) {
      foundation::RunLoop::main().post([] { bookingController().mt_replayNext(); });
    }
    check(done);
  };
}

void KVBookingPendingController::mt_checkOver(const std::shared_ptr<KVActionBooking>& actionBooking) {
  actionBooking->checking = false;
  // A look-up still on its way (the deadline passed) is not waited for.
  if (auto lookUp = std::exchange(actionBooking->lookUp, {}).lock()) lookUp->cancel();
}

void KVBookingPendingController::mt_noteAndPut(const std::shared_ptr<KVActionBooking>& actionBooking,
                                               KVUnsettledActions::SendCompletion sent) {
  // On disk before it leaves: a kill before its answer must not make a later send look like a
  // first one.
  keptReplies().markAttempted(actionBooking->merchant, actionBooking->bookingId);
  keptReplies().whenWritten(
      [actionBooking, sent = std::move(sent)](bool) { bookingController().mt_put(actionBooking, sent); });
}

void KVBookingPendingController::mt_put(const std::shared_ptr<KVActionBooking>& actionBooking,
                                        const KVUnsettledActions::SendCompletion& sent) {
  auto booking = bookingWithId(actionBooking->bookingId);
  auto client = KVAPI::bookingClient();
  if (actionBooking->state != State::kSending || !booking || !client || loggedInMerchant() != actionBooking->merchant) {
    // A logout or a change of merchant came while the note was written (the merchant's data went
    // with it): it never left, and stays kept for its merchant, noted as attempted.
    sent(KVTokenRenewal::loggedOutError());
    return;
  }
  client->modifyBooking(booking, actionBooking->action.modifyAction(), actionBooking->action.jsonParams,
                        [sent](const auto&, const auto& error) { sent(error); });
}

void KVBookingPendingController::mt_takeBack(const std::shared_ptr<KVActionBooking>& actionBooking) {
  if (actionBooking->state == State::kLetGoSending && loggedInMerchant() == actionBooking->merchant) {
    mt_move(actionBooking, State::kSending);
  }
}

bool KVBookingPendingController::mt_move(const std::shared_ptr<KVActionBooking>& actionBooking, State next) {
  if (actionBooking->moveTo(next)) return true;
  foundation::Log::error("booking reply ", actionBooking->bookingId, ": step from ", static_cast<int>(actionBooking->state),
                         " to ", static_cast<int>(next), " refused");
  return false;
}

void KVBookingPendingController::mt_tryLater(const std::shared_ptr<KVActionBooking>& actionBooking) {
  const bool held = std::find(outgoing_.begin(), outgoing_.end(), actionBooking) != outgoing_.end();
  if (!held) {
    // Forgotten meanwhile (reset): it waits on disk.
    if (!mt_move(actionBooking, State::kDone)) return;
    mt_complete(actionBooking, false, keptForLaterError());
    return;
  }
  if (actionBooking->state == State::kLetGoSending) {
    // Let go of, and its request ended without an answer (it may still be on its way to the back
    // end): its caller hears it is kept, and it stays held, so that a login of its merchant does
    // not send it at once; its retry sends it, or lets it go when another merchant is in.
    mt_complete(actionBooking, false, keptForLaterError());
  }
  // Nothing settled it: it stays applied, held and kept, and goes again later.
  if (!mt_move(actionBooking, State::kUnanswered)) return;
  mt_scheduleRetry();
}

KVOutcomeCheck::StateCheck KVBookingPendingController::mt_stateCheck(const std::shared_ptr<KVActionBooking>& actionBooking) {
  return [actionBooking](const KVOutcomeCheck::StateCompletion& done) {
    // What the reply asked for, as a listing shows it.
    std::vector<std::string> statuses;
    std::optional<bool> seen;
    switch (actionBooking->action.type) {
      case KVBookingControllerAction::kTypeAccept: statuses = {KVBooking::kStatusConfirmed}; break;
      case KVBookingControllerAction::kTypeDecline: statuses = {KVBooking::kStatusMerchantDeclined}; break;
      default: seen = true; break;
    }
    mt_find(actionBooking, std::move(statuses), seen,
            [done](bool listed, const std::optional<foundation::DomainError>& error) {
              if (error) {
                done(KVActionState::kNotKnown, error);
              } else {
                done(listed ? KVActionState::kDone : KVActionState::kNotDone, std::nullopt);
              }
            });
  };
}

void KVBookingPendingController::mt_find(const std::shared_ptr<KVActionBooking>& actionBooking,
                                         std::vector<std::string> statuses, std::optional<bool> seen,
                                         std::function<void(bool, const std::optional<foundation::DomainError>&)> done) {
  auto client = KVAPI::bookingClient();
  if (!client || loggedInMerchant() != actionBooking->merchant) {
    // Nobody to ask for (a logout meanwhile): it stays kept.
    done(false, KVTokenRenewal::loggedOutError());
    return;
  }
  // A window wide enough for the request however long the reply waited, and its agreed time.
  const auto now = foundation::Date::now();
  auto from = NSDateAddon::dateBySubstractingCalendarDays(now, 90);
  auto until = NSDateAddon::dateByAddingCalendarDays(now, 180);
  if (auto booking = bookingController().bookingWithId(actionBooking->bookingId)) {
    if (const auto date = booking->sortingDate()) {
      from = std::min(from, NSDateAddon::dateBySubstractingCalendarDays(*date, 1));
      until = std::max(until, NSDateAddon::dateByAddingCalendarDays(*date, 90));
    }
  }
  actionBooking->lookUp =
      client->findBookingFrom(from, until, statuses, seen, actionBooking->bookingId,
                              [done = std::move(done)](bool listed, const auto& error) { done(listed, error); });
}

void KVBookingPendingController::mt_finish(const std::shared_ptr<KVActionBooking>& actionBooking,
                                           const std::optional<foundation::DomainError>& error) {
  retryDelay_ = kFirstRetryDelay;
  const std::string bookingId = actionBooking->bookingId;
  // Let go of at a logout and its merchant not back: the screens that made it are no longer
  // theirs; a refusal waits for that merchant's next login.
  const bool letGo = actionBooking->state == State::kLetGoSending;
  if (!mt_move(actionBooking, State::kDone)) return;
  mt_drop(actionBooking);
  // A refusal is on disk before its reply leaves it: a kill before it is told leaves it for the
  // next start (a screen that tells it now takes it off again).
  if (error) keptReplies().keepRefusals({refusalOf(*actionBooking, *error)});
  forgetReply(actionBooking->merchant, bookingId);
  if (letGo) {
    if (error) mt_tell(actionBooking, *error, false);
    mt_complete(actionBooking, !error, error ? std::optional(keptForLaterError()) : std::nullopt);
    return;
  }
  if (error) {
    if (actionBooking->origin == Origin::kKeptStub) {
      if (auto stub = bookingWithId(bookingId)) stub->deleteEntity();
    } else {
      rollbackActionForBookingId(bookingId);
    }
  } else {
    commitActionForBooking(bookingId);
  }
  mt_complete(actionBooking, !error, error);
  if (error) {
    mt_tell(actionBooking, *error, !quitting_);
  } else {
    const auto audiences = audiences_;
    for (const auto& weak : audiences) {
      if (auto audience = weak.lock()) audience->replyAnswered(bookingId, actionBooking->action.type);
    }
  }
  // Kept replies of an earlier run go one after the other.
  if (actionBooking->origin != Origin::kThisRun) {
    foundation::RunLoop::main().post([] { bookingController().mt_replayNext(); });
  }
}

void KVBookingPendingController::mt_tell(const std::shared_ptr<KVActionBooking>& actionBooking,
                                         const foundation::DomainError& error, bool now) {
  if (now) {
    const auto audiences = audiences_;
    for (const auto& weak : audiences) {
      auto audience = weak.lock();
      if (audience && audience->tellsReplyRefusal(actionBooking->bookingId, error)) {
        keptReplies().forgetRefusals({refusalOf(*actionBooking, error)});
        return;
      }
    }
  }
  KVBookingReplyNotices::shared().refused(refusalOf(*actionBooking, error), now);
}

void KVBookingPendingController::mt_scheduleRetry() {
  if (retryWork_.isPending()) return;
  const double delay = retryDelay_;
  retryDelay_ = std::min(kMaxRetryDelay, retryDelay_ * 2);
  retryWork_ = foundation::RunLoop::main().postAfter(delay, [] { bookingController().mt_retry(); });
}

void KVBookingPendingController::mt_retry() {
  retryWork_ = {};
  if (loggedInMerchant().empty()) return;
  // Under a block nothing leaves: a look-up started now would only wait at the door and run out.
  // The retry comes again later, or at the lift.
  if (KVRequestDoor::isClosed()) {
    mt_scheduleRetry();
    return;
  }
  // Those of this run whose send got no answer.
  const auto applied = outgoing_;
  for (const auto& actionBooking : applied) {
    if (actionBooking->state == State::kUnanswered) mt_send(actionBooking);
  }
  mt_replayNext();
}

void KVBookingPendingController::retryAfterLift() {
  if (!retryWork_.isPending()) return;
  retryWork_.cancel();
  retryDelay_ = kFirstRetryDelay;
  mt_retry();
}

void KVBookingPendingController::resendKeptReplies() {
  const std::string merchant = loggedInMerchant();
  if (merchant.empty()) return;
  auto& notices = KVBookingReplyNotices::shared();
  notices.setHolding([] { return bookingController().mt_replaying(); });
  // Refusals nobody heard in an earlier run or before a logout.
  notices.tellKept(merchant);
  // The merchant's replies whose send may have reached the back end (an earlier run, or this one
  // before a logout) are looked up before they go again. One the keeper holds already (this run's)
  // is left as it is.
  auto& unsettled = KVUnsettledActions::shared();
  for (const auto& reply : keptReplies().replies(merchant)) {
    if (!reply.attempted || !isReply(reply.type) || unsettled.find(actionKeyOf(merchant, reply.bookingId))) continue;
    unsettled.keep(actionKeyOf(merchant, reply.bookingId), reply, KVError::errorWithCode(KVError::kOutcomeUnknown));
  }
  // A refusal that came while nobody could check it is checked now (nothing is sent).
  const auto applied = outgoing_;
  for (const auto& actionBooking : applied) {
    if (actionBooking->state != State::kUnanswered || actionBooking->merchant != merchant) continue;
    const auto open = unsettled.find(actionKeyOf(*actionBooking));
    if (open && KVRequestOutcomes::of(open->answer) == KVRequestOutcome::kRefused) mt_send(actionBooking);
  }
  // One of this run without an answer goes at its retry time, not at once: its request may have
  // ended only on this side (a login's new session) and still be on its way to the back end.
  if (std::any_of(outgoing_.begin(), outgoing_.end(),
                  [](const auto& applied) { return applied->state == State::kUnanswered; })) {
    mt_scheduleRetry();
  }
  mt_replayNext();
}

bool KVBookingPendingController::mt_replaying() const {
  for (const auto& applied : outgoing_) {
    if (applied->origin == Origin::kThisRun) continue;
    // One that found no back end waits for a later try: what was gathered is told meanwhile.
    return applied->state != State::kUnanswered;
  }
  // More of them to go.
  const std::string merchant = loggedInMerchant();
  if (merchant.empty()) return false;
  for (const auto& reply : keptReplies().replies(merchant)) {
    if (!replyFor(reply.bookingId)) return true;
  }
  return false;
}

void KVBookingPendingController::mt_replayNext() {
  const std::string merchant = loggedInMerchant();
  if (merchant.empty()) return;
  // One of an earlier run at a time: the next goes when this one is answered, or while it is
  // only being checked (a check that hangs holds no other reply).
  if (std::any_of(outgoing_.begin(), outgoing_.end(), [](const auto& applied) {
        return applied->origin != Origin::kThisRun && !(applied->checking && applied->isOut());
      })) {
    return;
  }
  for (const auto& reply : keptReplies().replies(merchant)) {
    if (replyFor(reply.bookingId)) continue;
    if (!isReply(reply.type)) {
      keptReplies().settle(merchant, reply.bookingId);
      continue;
    }
    auto actionBooking = std::make_shared<KVActionBooking>();
    actionBooking->bookingId = reply.bookingId;
    actionBooking->action = KVBookingControllerAction(reply.type, reply.params);
    actionBooking->merchant = merchant;
    actionBooking->origin = Origin::kKept;
    if (!bookingWithId(reply.bookingId)) {
      // Not listed yet in this run: its identifier stands in for it until the answer.
      auto stub = KVBooking::createEntity();
      stub->setIdentifier(reply.bookingId);
      actionBooking->origin = Origin::kKeptStub;
    }
    KVBookingAPIClient::holdBooking(reply.bookingId);
    if (!mt_move(actionBooking, State::kApplied)) return;
    mt_apply(actionBooking);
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
  // What is refused from now on, or was and is not told yet, is told at the next start.
  quitting_ = true;
  KVBookingReplyNotices::shared().keepUntold();
  performAllPendingActionsWithoutUIupdate();
  // A copy: an answer that comes at once settles its reply while this runs.
  const auto applied = outgoing_;
  for (const auto& actionBooking : applied) mt_send(actionBooking);
}
