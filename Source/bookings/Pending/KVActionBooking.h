#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/bookings/Pending/KVBookingControllerAction.h"
#include "platform/foundation/DomainError.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/DataTask.h"

// One queued reply: the booking, the reply, when it falls due (seconds since the reference date;
// 0 once applied or dropped), who hears the local change (the booking's position in the pending
// list before it, or -1 when it was no longer there) and who hears the server's answer.
struct KVActionBooking {
  using UpdateUIBlock = std::function<void(long index)>;
  using CompletionBlock = std::function<void(bool success, const std::optional<foundation::DomainError>& error)>;

  // Where the reply is in its life. The queue moves it only along these steps:
  //   waiting   -> applied (due), done (undone, dropped, let go of)
  //   applied   -> sending (it leaves), done (let go of, nothing to send it for)
  //   sending   -> unanswered (no answer settled it), done (answered), letGoSending (a logout)
  //   unanswered-> sending (tried again), done (let go of)
  //   letGoSending -> sending (its merchant is back before the answer), unanswered (it ended
  //                   without one: held until its retry), done (its answer came)
  // `sending` covers the note on disk, the request and the check of a refused one; `done` is final.
  enum class State { kWaiting, kApplied, kSending, kUnanswered, kLetGoSending, kDone };
  // Where the reply comes from: made in this run, or kept on disk by an earlier one (`kKeptStub`
  // when its booking was not stored and only its identifier stands in for it until the answer).
  enum class Origin { kThisRun, kKept, kKeptStub };

  static bool allows(State from, State to);
  // False (and nothing changes) when the step is not one the queue allows.
  [[nodiscard]] bool moveTo(State next) {
    if (!allows(state, next)) return false;
    state = next;
    return true;
  }
  bool isOut() const { return state == State::kSending || state == State::kLetGoSending; }

  std::string bookingId;
  KVBookingControllerAction action;
  foundation::TimeInterval executionTime = 0;  // on the run loop's uptime: an interval, never a date
  UpdateUIBlock updateUIBlock;
  // Runs once, with the answer; emptied when it has run.
  CompletionBlock completionBlock;
  // Once applied: the send that waits for its delay (a quit sends at once and cancels it).
  foundation::WorkHandle sendWork;
  // The merchant (UUID) the reply was made for: it is sent for that merchant only.
  std::string merchant;
  State state = State::kWaiting;
  Origin origin = Origin::kThisRun;
  // The reply could not be written to disk.
  std::function<void()> notKeptBlock;
  // Its outcome is being checked (the booking's state asked for): the next kept reply does not
  // wait for that. The look-up on its way, ended once the check is over (its deadline passed).
  bool checking = false;
  std::weak_ptr<net::DataTask> lookUp;
};

inline bool KVActionBooking::allows(State from, State to) {
  switch (from) {
    case State::kWaiting: return to == State::kApplied || to == State::kDone;
    case State::kApplied: return to == State::kSending || to == State::kDone;
    case State::kSending: return to == State::kUnanswered || to == State::kDone || to == State::kLetGoSending;
    case State::kUnanswered: return to == State::kSending || to == State::kDone;
    case State::kLetGoSending: return to == State::kSending || to == State::kUnanswered || to == State::kDone;
    case State::kDone: return false;
  }
  return false;
}
