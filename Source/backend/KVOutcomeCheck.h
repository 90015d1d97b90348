#pragma once

#include <functional>
#include <optional>

#include "Source/backend/KVRequestOutcome.h"
#include "platform/foundation/DomainError.h"

// What the back end's own record says of a merchant's action (the review's reply, the deal's
// pause, the voucher's redemption, the booking's state, the cap): it holds this action; it does
// not; it holds a change that is not this action's (another counter's redemption, amounts another
// device stored): `kOtherwise`, whose error says what the record holds, in the merchant's words; or
// the look-up could not tell.
enum class KVActionState { kDone, kNotDone, kOtherwise, kNotKnown };

// How a merchant's action ended, once its answer has been read and, where the answer could not
// say, the back end's record checked:
// - done: the back end holds what the merchant asked (told as the merchant's own success, even
//   when it came as a refusal of a second send);
// - refused: the back end said no and its record agrees (`error` is the refusal, told as it is);
// - not done: it did not happen and nothing refused it (never sent, or checked and not there):
//   the merchant may press again (`error` is the cause);
// - otherwise: the record holds somebody else's change in its place (`error`: what it holds, to
//   tell as it is; never the merchant's success);
// - not known: nothing could tell (`error` is a KVError::kOutcomeUnknown around the cause): never
//   told as a failure, and checked again before the next send.
struct KVActionResult {
  enum class Kind { kDone, kRefused, kNotDone, kOtherwise, kNotKnown };
  Kind kind = Kind::kDone;
  std::optional<foundation::DomainError> error;

  bool done() const { return kind == Kind::kDone; }
};

// The one way every merchant action settles its answer: a booking reply, a redemption, a bill and
// tip, a review reply, an un-pause, a cap increase.
class KVOutcomeCheck {
 public:
  // Seconds a check may take, all its look-ups together.
  static constexpr double kCheckDeadline = 30;

  using StateCompletion = std::function<void(KVActionState, const std::optional<foundation::DomainError>&)>;
  // Asks the back end for the action's state and completes once (the error: why it could not tell).
  using StateCheck = std::function<void(StateCompletion)>;
  using Completion = std::function<void(const KVActionResult&)>;

  // Reads `error` (the action's own answer; none: it was taken) and completes once:
  // - answered: done, without a check;
  // - not sent: not done;
  // - unknown: the check decides (done / not done / not known);
  // - refused: when `refusalMayBeDone` says the refusal may mean the action is there already (a
  //   409 of a second send, or of another device's same action), the check decides (done /
  //   refused / not known); otherwise refused.
  // No check (empty) reads every case that needs one as not known; nor does a check that has not
  // completed within `kCheckDeadline`, all its look-ups together (what it says later is not
  // heard). The deadline runs on the request door's clock: the time a look-up waits there under
  // a block is not counted.
  static void settle(const std::optional<foundation::DomainError>& error,
                     const std::function<bool(const foundation::DomainError&)>& refusalMayBeDone,
                     const StateCheck& check, Completion completion);

  // What settle gives without asking anything: the answer read alone (unknown stays not known).
  static KVActionResult read(const std::optional<foundation::DomainError>& error);

  // A refusal whose HTTP status is 409 (conflict): what a second send of the same action draws.
  static bool isConflict(const foundation::DomainError& error);
};
