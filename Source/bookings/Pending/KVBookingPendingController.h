#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/bookings/Pending/KVActionBooking.h"
#include "platform/foundation/DomainError.h"
#include "platform/foundation/RunLoop.h"

class KVBooking;
class KVMerchant;

// The process-wide queue of the inbox's delayed replies. A reply waits for its delay (undo is
// possible meanwhile); when it falls due (at the first 0.5 s tick after its time) it is applied
// to the stored booking at once, so the booking leaves the pending list, and sent 1.0 s later.
// A refused send restores the booking. The queue also owns the phone's pending list: which
// requests, in which order, and their refresh. Main thread only.
//
// A reply for a booking that is no longer stored when it is sent fails at once with KVError
// 13000 and sends nothing. A failed refresh keeps the stored bookings.
//
// From the moment a reply is queued until its answer settles it, the booking is held (see
// KVBookingAPIClient::holdBooking): no listing puts its old state back, and a refresh keeps it
// among the merchant's bookings. A reply for a booking that is not pending is refused: the caller
// hears it (performAction answers false) and nothing is queued. At quit, every open reply is sent
// at once (performAllPendingActionsNow); a reply the back end answered is never sent again.
//
// Each reply is also kept on disk (KVBookingReplyStore) from the moment it is queued until an
// answer settles it or it is undone. A send that gets no answer (the back end out of reach)
// leaves the reply applied and kept: it is tried again later in the run, and at the next start
// (resendKeptReplies, for the merchant logged in, one at a time in the order they were made); a
// refusal of such a reply, whose inbox may be long gone, is told by a local notification.
//
// A reply whose earlier send got no answer may have been taken by the back end. When the back end
// then refuses it because the request no longer waits (409), the request's state is asked for
// first: when it already holds what the reply asked for, the reply is done; only a real refusal
// is reported. A logout or a change of merchant never drops a kept reply: it waits on disk for
// its merchant's next login, and a request that ends because the login or the store went away
// counts as unanswered. Every reply's completion runs exactly once; a reply that waits on disk
// for a later login completes with keptForLaterError(), which is no failure to show.
class KVBookingPendingController {
 public:
  using RefreshCompletion = std::function<void(bool success, const std::optional<foundation::DomainError>& error)>;
  static constexpr double kEvaluationInterval = 0.5;
  static constexpr double kSendDelay = 1.0;
  // What the array search answers for a booking that is not in the list.
  static constexpr long kNotFound = -1;

  static KVBookingPendingController& bookingController();

  // The domain of keptForLaterError().
  static constexpr const char* kKeptDomain = "KVBookingPendingController.kept";
  // What a completion hears when its reply was not answered and waits on disk for its
  // merchant's next login (nobody or another merchant is logged in).
  static foundation::DomainError keptForLaterError();
  static bool isKeptForLater(const foundation::DomainError& error);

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
  // False when the reply is refused: the booking is not pending (answered, seen, past or
  // unknown), or a flush or undo found nothing queued. Nothing is queued or called then.
  // `notKept` runs (on the main queue) when the reply could not be written to disk; it is sent
  // all the same.
  bool performAction(const KVBookingControllerAction& action, const std::string& bookingId, double delay,
                     KVActionBooking::UpdateUIBlock updateUI, KVActionBooking::CompletionBlock completion,
                     std::function<void()> notKept = {});
  // A reply sent at once, without a delay or a local change (the tablet's cards show their own
  // state): kept on disk and settled as every queued reply is. False when the booking is not
  // stored; nothing is sent or called then.
  bool sendNow(const KVBookingControllerAction& action, const std::string& bookingId,
               KVActionBooking::CompletionBlock completion, std::function<void()> notKept = {});
  void commitActionForBooking(const std::string& bookingId);
  void rollbackActionForBookingId(const std::string& bookingId);
  void performAllPendingActionsWithoutUIupdate();
  // At quit: every waiting reply is applied and, with every applied one whose send still waits,
  // sent now. Completion blocks still run when the answers come.
  void performAllPendingActionsNow();
  // Replies queued, applied or on their way whose answer has not come yet.
  std::size_t unansweredCount() const { return actionBookings_.size() + outgoing_.size(); }
  // Requests on their way now.
  std::size_t inFlightCount() const;
  // Sends, once, the kept replies of the merchant logged in that this run does not hold yet (made
  // in an earlier run), and tries again those whose send got no answer.
  void resendKeptReplies();
  // How long after a send without an answer the next try starts (doubling up to the maximum).
  static constexpr double kFirstRetryDelay = 5.0;
  static constexpr double kMaxRetryDelay = 60.0;

  const std::vector<std::shared_ptr<KVActionBooking>>& actionBookings() const { return actionBookings_; }
  bool hasEvalTimer() const { return evalTimer_ != nullptr; }
  // Forgets every queued reply and stops the timer (tests).
  void reset();
  // At a logout or a change of merchant: this run lets go of the replies it holds. They stay on
  // disk for their merchant's next login; those on their way settle by their answer.
  void letGoOfMerchantReplies();

 private:
  KVBookingPendingController() = default;
  // Writes the reply to the file of kept replies, telling its card when that fails.
  void mt_keep(const std::shared_ptr<KVActionBooking>& actionBooking);
  void mt_send(const std::shared_ptr<KVActionBooking>& actionBooking);
  // The reply's answer came (or it could not leave): it no longer holds its booking.
  void mt_settle(const std::shared_ptr<KVActionBooking>& actionBooking);
  void mt_put(const std::shared_ptr<KVActionBooking>& actionBooking);
  void mt_answered(const std::shared_ptr<KVActionBooking>& actionBooking, const std::optional<foundation::DomainError>& error);
  // No answer settled it: tried again later, or (let go of) left on disk.
  void mt_unanswered(const std::shared_ptr<KVActionBooking>& actionBooking);
  // Asks the back end whether the refused reply's request already holds what it asked for.
  void mt_check(const std::shared_ptr<KVActionBooking>& actionBooking, const foundation::DomainError& refusal);
  // The back end's answer settles the reply.
  void mt_finish(const std::shared_ptr<KVActionBooking>& actionBooking, const std::optional<foundation::DomainError>& error);
  // Out of this run's hands, kept on disk: its caller hears keptForLaterError().
  void mt_letGo(const std::shared_ptr<KVActionBooking>& actionBooking);
  static void mt_complete(const std::shared_ptr<KVActionBooking>& actionBooking, bool success,
                          const std::optional<foundation::DomainError>& error);
  void mt_scheduleRetry();
  // Sends the first kept reply of an earlier run, unless one of them is on its way already.
  void mt_replayNext();
  // The merchant the booking client acts for now; empty when none.
  static std::string mt_merchant();

  std::shared_ptr<foundation::Timer> evalTimer_;
  std::vector<std::shared_ptr<KVActionBooking>> actionBookings_;
  // Applied replies until their answer: the send waits for its delay, or is on its way.
  std::vector<std::shared_ptr<KVActionBooking>> outgoing_;
  foundation::WorkHandle retryWork_;
  double retryDelay_ = kFirstRetryDelay;
};
