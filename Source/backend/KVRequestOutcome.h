#pragma once

#include <optional>

#include "Source/shell/KVError.h"
#include "platform/foundation/DomainError.h"

// What the answer to a merchant's action says of it, read one way for every action (a
// redemption, a bill and tip, a booking reply):
// - answered: the back end took it;
// - refused: the back end answered no (a 4xx it meant, or an error of its own);
// - unknown: the request may have reached the back end and no answer says what became of it (no
//   answer, connection lost, time-out, 502, 503, 504, a success whose answer could not be read,
//   an answer past its size bound, the login or the store it was made for went away on its way); never told as a failure: keep
//   it, try again, and check a later refusal against the back end's state first;
// - not sent: it never left this device (no connection could be made, an address that could not be
//   made or is not spoken, nothing to send it with).
enum class KVRequestOutcome { kAnswered, kRefused, kUnknown, kNotSent };

class KVRequestOutcomes {
 public:
  static KVRequestOutcome of(const std::optional<foundation::DomainError>& error);
  // What the merchant reads of an action whose outcome is unknown (KVError::kOutcomeUnknown
  // around the cause, or the error itself when it is that already); nothing for any other outcome.
  static std::optional<KVError> unknownOutcomeError(const std::optional<foundation::DomainError>& error);
};
