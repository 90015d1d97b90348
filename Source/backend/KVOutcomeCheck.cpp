/*
 * Turns the error of a merchant's action into a final result, asking a caller-supplied check only
 * where the error alone cannot decide. read maps the error to a result, and settle either passes
 * that on or starts the check against a deadline. Both racers share one completion slot, and
 * whoever empties it first reports.
 */
#include "Source/backend/KVOutcomeCheck.h"

#include <memory>
#include <utility>

#include "Source/backend/KVRequestDoor.h"
#include "Source/shell/KVError.h"
#include "platform/foundation/Log.h"
#include "platform/net/Errors.h"

namespace {

KVActionResult resultOf(KVActionResult::Kind kind, const std::optional<foundation::DomainError>& error) {
  KVActionResult result;
  result.kind = kind;
  result.error = error;
  return result;
}

// An unknown-outcome error found in `error` is used as it is, so it is not wrapped twice; another
// error becomes the cause of a new one, and no error gives the bare code.
KVActionResult notKnown(const std::optional<foundation::DomainError>& error) {
  if (auto unknown = KVRequestOutcomes::unknownOutcomeError(error)) return resultOf(KVActionResult::Kind::kNotKnown, *unknown);
  if (error) return resultOf(KVActionResult::Kind::kNotKnown, KVError::errorWithCode(KVError::kOutcomeUnknown, *error));
  return resultOf(KVActionResult::Kind::kNotKnown, KVError::errorWithCode(KVError::kOutcomeUnknown));
}

}  // namespace

KVActionResult KVOutcomeCheck::read(const std::optional<foundation::DomainError>& error) {
  switch (KVRequestOutcomes::of(error)) {
    case KVRequestOutcome::kAnswered: return resultOf(KVActionResult::Kind::kDone, std::nullopt);
    case KVRequestOutcome::kNotSent: return resultOf(KVActionResult::Kind::kNotDone, error);
    case KVRequestOutcome::kRefused: return resultOf(KVActionResult::Kind::kRefused, error);
    case KVRequestOutcome::kUnknown: break;
  }
  return notKnown(error);
}

void KVOutcomeCheck::settle(const std::optional<foundation::DomainError>& error,
                            const std::function<bool(const foundation::DomainError&)>& refusalMayBeDone,
                            const StateCheck& check, Completion completion) {
  const KVActionResult answer = read(error);
  // An empty `refusalMayBeDone` lets every refusal stand without a check.
  const bool asks = answer.kind == KVActionResult::Kind::kNotKnown ||
                    (answer.kind == KVActionResult::Kind::kRefused && refusalMayBeDone && refusalMayBeDone(*error));
  if (!asks) {
    if (completion) completion(answer);
    return;
  }
  if (!check) {
    if (completion) completion(notKnown(error));
    return;
  }
  // The check's completion may come more than once from a faulty caller, or after the deadline:
  // the first word counts.
  auto once = std::make_shared<Completion>(std::move(completion));
  // On the request door's clock: a look-up held there by a block spends none of it.
  auto deadline = std::make_shared<KVRequestDoor::Deadline>();
  *deadline = KVRequestDoor::after(kCheckDeadline, [once, error] {
    // The slot is emptied before the call, so a late or repeated answer finds nothing to run, even
    // when it arrives from inside the completion.
    auto done = std::exchange(*once, nullptr);
    if (!done) return;
    foundation::Log::warning("an action's outcome check did not end within its deadline: not known");
    done(notKnown(error));
  });
  // Kept for a check that finds the action absent: a 409 then ends as refused with that 409, while
  // an unknown outcome ends as not done.
  const bool refused = answer.kind == KVActionResult::Kind::kRefused;
  // The action's own answer is what the merchant reads of, not the look-up's error.
  check([once, deadline, refused, error](KVActionState state, const std::optional<foundation::DomainError>& found) {
    auto done = std::exchange(*once, nullptr);
    if (!done) return;
    deadline->cancel();
    switch (state) {
      case KVActionState::kDone: done(resultOf(KVActionResult::Kind::kDone, std::nullopt)); return;
      case KVActionState::kNotDone:
        done(resultOf(refused ? KVActionResult::Kind::kRefused : KVActionResult::Kind::kNotDone, error));
        return;
      case KVActionState::kOtherwise:
        // What the record holds is the news; without it, the action's own answer.
        done(resultOf(KVActionResult::Kind::kOtherwise, found ? found : error));
        return;
      case KVActionState::kNotKnown:
        done(notKnown(error));
        return;
    }
  });
}

bool KVOutcomeCheck::isConflict(const foundation::DomainError& error) {
  // Walks the chain of causes, so a 409 wrapped in other errors still counts. The domain is tested
  // first because a status code has meaning only for network errors.
  for (const foundation::DomainError* e = &error; e; e = e->underlyingError().get()) {
    if (e->domain() == net::kErrorDomain && net::statusCode(*e) == 409) return true;
  }
  return false;
}
