#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVOutcomeCheck.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/bookings/Pending/KVActionBooking.h"
#include "Source/bookings/Pending/KVBookingReplyAudience.h"
#include "platform/foundation/DomainError.h"
#include "platform/foundation/RunLoop.h"

class KVBooking;
class KVMerchant;

// The process-wide queue of both idioms' booking replies. A phone reply waits for its delay (undo
// is possible meanwhile); when it falls due (at the first 0.5 s tick after its time) it is applied
// to the stored booking at once, so the booking leaves the pending list, and sent 1.0 s later. A
// tablet reply (delay kAtOnce) is applied and sent at once. A refused send restores the booking.
// The queue also owns the phone's pending list: which requests, in which order, and their
// refresh. Main thread only.
//
// One booking, one reply: from the moment a reply is queued until its answer settles it (waiting,
// applied, on its way, tried again, let go of at a logout while still out, or kept on disk), a
// second reply for the booking is refused (performAction answers false, nothing is queued or
// kept), and a screen built anew shows that reply under way (holdsReplyFor). A reply for a
// booking that no longer waits for one (answered or seen) is refused the same way; one whose time
// has passed since its card was shown is taken, and the back end's answer is told. A reply for a booking that is no longer
// stored when it is sent fails at once with KVError 13000 and sends nothing. A failed refresh
// keeps the stored bookings.
//
// From the moment a reply is queued until its answer settles it, the booking is held (see
// KVBookingAPIClient::holdBooking): no listing puts its old state back, and a refresh keeps it
// among the merchant's bookings. At quit, every open reply is sent at once
// (performAllPendingActionsNow); a reply the back end answered is never sent again.
//
// Each reply is also kept on disk (KVBookingReplyStore) from the moment it is queued until an
// answer settles it or it is undone; one undone, refused or answered while the disk refuses the
// file without it is marked taken back there, so that the next start never sends it. An answer
// is settled by KVOutcomeCheck: a reply that was not sent stays applied and kept, and is tried
// again later in the run and at the next start (resendKeptReplies, for the merchant logged in, one
// at a time in the order they were made; one whose outcome is being checked does not hold the
// next).
// Every send and resend goes through KVUnsettledActions, the one keeper of actions left not known
// for the whole process (key: the merchant, kBookingReply, the booking). An unknown outcome (no
// answer, connection lost, time-out, 502, 503, 504) and every 409 (a first send's too: another
// device of the merchant may have made the same reply) are checked against the booking's state:
// when it holds what the reply asked for, the reply is done and nothing is told; only a real
// refusal is reported, and an outcome nobody can tell is never reported as failed. A reply whose
// send may have reached the back end stays open with the keeper, and is looked up before it is
// sent again, and sent only when the booking does not hold it yet. The file is the copy that
// survives a restart: at a start and at each login, the merchant's kept replies noted there as
// attempted (on disk from before their send) are handed to the keeper. A reply settled, taken
// back or replaced leaves the file and the keeper together. Every check ends within
// KVOutcomeCheck::kCheckDeadline: past it the outcome is not known and checked again before a
// later send. The booking's state cannot tell whose reply it holds (this device's or another of
// the merchant's): an accept found confirmed is done.
//
// The outcome belongs to the queue, not to the screen that made the reply. Its completion runs
// exactly once when the screen still cares; a refusal is then told by a screen that shows the
// booking (KVBookingReplyAudience) or, when none does, by the application
// (KVBookingReplyNotices: one notice for the refusals that come together). A refusal is on disk
// before its reply leaves the file, and stays there until a screen or the notice has told it; one
// nobody can hear (the process is quitting, or the merchant logged out) is told at that
// merchant's next start or login.
//
// A logout or a change of merchant never drops a kept reply: it waits on disk for its merchant's
// next login. One on its way then is still followed: its answer goes through the same reading and
// check (once its merchant is logged in again to ask), and its refusal is kept for telling. A
// login meanwhile does not send it again: while it is out it is held, and when its request ends
// without an answer it stays held until its retry time. A reply that waits for a later login
// completes with keptForLaterError(), which is no failure to show.
class KVBookingPendingController {
 public:
  using RefreshCompletion = std::function<void(bool success, const std::optional<foundation::DomainError>& error)>;
  static constexpr double kEvaluationInterval = 0.5;
  static constexpr double kSendDelay = 1.0;
  // What the array search answers for a booking that is not in the list.
  static constexpr long kNotFound = -1;
  // The delay of a reply applied and sent at once (the tablet's cards show their own progress).
  static constexpr double kAtOnce = -1;

  static KVBookingPendingController& bookingController();

  // The domain of keptForLaterError().
  static constexpr const char* kKeptDomain = "KVBookingPendingController.kept";
  // What a completion hears when its reply was not answered and waits on disk for its
  // merchant's next login (nobody or another merchant is logged in).
  static foundation::DomainError keptForLaterError();
  // What the caller of a second reply for a booking hears when it has nothing else to tell it by:
  // the first reply is under way, and its answer is heard through the audiences. No failure to
  // show either.
  static foundation::DomainError replyUnderWayError();
  // keptForLaterError() or replyUnderWayError(): the reply's caller has nothing to show.
  static bool isNoFailure(const foundation::DomainError& error);

  void resumeTimer();
  void evalActionBookingsTimed() { evalActionBookings(false); }
  void evalActionBookings(bool force);

  std::shared_ptr<KVMerchant> currentMerchant() const;
  std::vector<std::shared_ptr<KVBooking>> pendingBookings() const;
  long pendingBookingsCount() const { return static_cast<long>(pendingBookings().size()); }
  std::vector<std::shared_ptr<KVBooking>> sortedPendingBookings() const;
  void updateRemoteBookings(RefreshCompletion completion);
  std::shared_ptr<KVBooking> bookingForIndex(std::size_t index) const;
  long indexForBooking(const std::shared_ptr<KVBooking>& booking) const;
  std::shared_ptr<KVBooking> bookingWithId(const std::string& bookingId) const;
  long indexForBookingId(const std::string& bookingId) const { return indexForBooking(bookingWithId(bookingId)); }
  void localActionFor(const KVActionBooking& actionBooking);
  // The one way in for both idioms' replies, undo and flush. False when the reply is refused: the
  // queue holds a reply for the booking already (in any state), the booking no longer waits for a
  // reply (answered, seen or unknown; a reply at once needs only a stored booking), or a flush or
  // undo found nothing waiting. Its time having passed refuses nothing: the back end decides. Nothing is queued or called then. `notKept` runs (on the main
  // queue) when the reply could not be written to disk; it is sent all the same.
  bool performAction(const KVBookingControllerAction& action, const std::string& bookingId, double delay,
                     KVActionBooking::UpdateUIBlock updateUI, KVActionBooking::CompletionBlock completion,
                     std::function<void()> notKept = {});
  // Neither answered nor seen, whatever its time: a reply pressed on its card is taken.
  static bool waitsForReply(const KVBooking& booking);
  // The queue holds a reply of the merchant logged in for the booking (in memory or on disk).
  bool holdsReplyFor(const std::string& bookingId) const;
  // Applies again, to bookings a listing stored anew, the replies of the merchant logged in that
  // are applied, on their way or let go of while out.
  void applyHeldReplies();
  // Screens that show requests and hear their replies' outcomes (held weakly).
  void addAudience(const std::weak_ptr<KVBookingReplyAudience>& audience);
  void commitActionForBooking(const std::string& bookingId);
  void rollbackActionForBookingId(const std::string& bookingId);
  void performAllPendingActionsWithoutUIupdate();
  // At quit: every waiting reply is applied and, with every applied one whose send still waits,
  // sent now. Completion blocks still run when the answers come.
  void performAllPendingActionsNow();
  // Replies this run holds whose answer has not settled them: waiting for their undo time,
  // applied, on their way, or to be tried again.
  std::size_t heldCount() const { return actionBookings_.size() + outgoing_.size(); }
  // The reply this run holds for the booking (tests), or null.
  std::shared_ptr<KVActionBooking> replyFor(const std::string& bookingId) const;
  // Requests on their way now.
  std::size_t inFlightCount() const;
  // Sends on their way now, without the replies only being checked (what a quit waits for: a
  // check, however long, changes nothing at the back end).
  std::size_t sendsOutCount() const;
  // The merchant (UUID) logged in now, whose replies are sent and told; empty when nobody is.
  static std::string loggedInMerchant();
  // At a start, a login or a change of merchant: tells the refusals kept for the merchant logged
  // in, hands those noted as attempted to KVUnsettledActions (looked up before they go again),
  // and sends, once, their kept replies that this run does not hold yet (made in an earlier run or
  // before a logout). Those of this run whose send got no answer go at their retry time.
  void resendKeptReplies();
  // A block was lifted: a retry that waits goes now rather than at its time.
  void retryAfterLift();
  // How long after a send without an answer the next try starts (doubling up to the maximum).
  static constexpr double kFirstRetryDelay = 5.0;
  static constexpr double kMaxRetryDelay = 60.0;

  const std::vector<std::shared_ptr<KVActionBooking>>& actionBookings() const { return actionBookings_; }
  bool hasEvalTimer() const { return evalTimer_ != nullptr; }
  // Forgets every queued reply and stops the timer (tests).
  void reset();
  // At a logout or a change of merchant: this run lets go of the replies it holds. They stay on
  // disk for their merchant's next login; those on their way are followed until their answer.
  // At a login of the same merchant, one whose send ended without an answer stays held and goes
  // at its retry time (its request may still reach the back end).
  void letGoOfMerchantReplies();

 private:
  KVBookingPendingController() = default;
  // Writes the reply to the file of kept replies, telling its card when that fails.
  void mt_keep(const std::shared_ptr<KVActionBooking>& actionBooking);
  // Applied to the stored booking and among the outgoing ones (its send is the caller's).
  void mt_apply(const std::shared_ptr<KVActionBooking>& actionBooking);
  void mt_send(const std::shared_ptr<KVActionBooking>& actionBooking);
  // The reply no longer holds its booking (done or let go of).
  void mt_drop(const std::shared_ptr<KVActionBooking>& actionBooking);
  // The request, its answer handed to `sent` (one that never left: why).
  void mt_put(const std::shared_ptr<KVActionBooking>& actionBooking, const KVUnsettledActions::SendCompletion& sent);
  // Notes on disk that a send starts, then sends.
  void mt_noteAndPut(const std::shared_ptr<KVActionBooking>& actionBooking, KVUnsettledActions::SendCompletion sent);
  // How the keeper of actions left not known settled the reply (`answer`: its send's own, when it
  // was sent): settled, or left to be tried again.
  void mt_settled(const std::shared_ptr<KVActionBooking>& actionBooking, const KVActionResult& result,
                  const std::optional<foundation::DomainError>& answer);
  // Let go of at a logout, and its merchant is back: followed as any other from now on.
  static void mt_takeBack(const std::shared_ptr<KVActionBooking>& actionBooking);
  // Moves the reply on; a step the queue does not allow changes nothing and is logged.
  static bool mt_move(const std::shared_ptr<KVActionBooking>& actionBooking, KVActionBooking::State next);
  // Nothing settled it (not sent, no answer, or checked and not known): tried again later, or
  // (let go of) left on disk.
  void mt_tryLater(const std::shared_ptr<KVActionBooking>& actionBooking);
  // Asks the back end whether the booking holds what the reply asked: confirmed for an accept,
  // declined for a decline, seen for an acknowledge.
  static KVOutcomeCheck::StateCheck mt_stateCheck(const std::shared_ptr<KVActionBooking>& actionBooking);
  // Whether the back end lists the booking with one of the statuses (or seen): done(listed, error).
  static void mt_find(const std::shared_ptr<KVActionBooking>& actionBooking, std::vector<std::string> statuses,
                      std::optional<bool> seen, std::function<void(bool, const std::optional<foundation::DomainError>&)> done);
  // The look-up first, before a reply that may have reached the back end goes again: done when
  // the booking holds it; not done (sent again) only while the booking still waits for a reply;
  // answered otherwise meanwhile (the record cannot tell whether by this device or another) reads
  // as a 409, refused without a send. Both look-ups within the one check's deadline.
  static KVOutcomeCheck::StateCheck mt_resendCheck(const std::shared_ptr<KVActionBooking>& actionBooking);
  // The check, marking the reply as being checked while it runs.
  static KVOutcomeCheck::StateCheck mt_checking(const std::shared_ptr<KVActionBooking>& actionBooking,
                                                KVOutcomeCheck::StateCheck check);
  // The check settled (or ran out of time): a look-up still out is ended.
  static void mt_checkOver(const std::shared_ptr<KVActionBooking>& actionBooking);
  // The back end's answer settles the reply.
  void mt_finish(const std::shared_ptr<KVActionBooking>& actionBooking, const std::optional<foundation::DomainError>& error);
  // A refusal: a screen that shows the booking tells it, else the application (now or later).
  void mt_tell(const std::shared_ptr<KVActionBooking>& actionBooking, const foundation::DomainError& error, bool now);
  // Out of this run's hands, kept on disk: its caller hears keptForLaterError(). One on its way
  // is followed until its answer.
  void mt_letGo(const std::shared_ptr<KVActionBooking>& actionBooking);
  static void mt_complete(const std::shared_ptr<KVActionBooking>& actionBooking, bool success,
                          const std::optional<foundation::DomainError>& error);
  void mt_scheduleRetry();
  // The retry: sends again those whose send got no answer, and the next kept reply.
  void mt_retry();
  // Sends the first kept reply of an earlier run, unless one of them is on its way already.
  void mt_replayNext();
  // A kept reply of an earlier run is still being answered.
  bool mt_replaying() const;

  std::shared_ptr<foundation::Timer> evalTimer_;
  std::vector<std::shared_ptr<KVActionBooking>> actionBookings_;
  // Applied replies until their answer: the send waits for its delay, or is on its way.
  std::vector<std::shared_ptr<KVActionBooking>> outgoing_;
  foundation::WorkHandle retryWork_;
  double retryDelay_ = kFirstRetryDelay;
  std::vector<std::weak_ptr<KVBookingReplyAudience>> audiences_;
  // The application is ending: a refusal heard now is kept for the next start.
  bool quitting_ = false;
};
