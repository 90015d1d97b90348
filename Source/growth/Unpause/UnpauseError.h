#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/shell/module/MTError.h"

class UnpauseErrorRecovererProtocol;

// The un-pause module's error. Only a failed un-pause offers a retry; the presenter reads the
// code of the others (8: no deal may be offered, so the message is acknowledged).
class UnpauseError : public MTError<UnpauseError> {
 public:
  using Underlying = std::shared_ptr<const foundation::DomainError>;
  enum Code : long {
    genericError = 0,
    unpauseFailed = 1,
    requestDealsFailed = 2,
    requestUnpausableFailed = 3,
    requestReviewsFailed = 4,
    noResults = 5,
    acknowledgeFailed = 6,
    invalidParams = 7,
    unpausableCriteriaNotMet = 8,
  };
  static std::optional<Code> codeFromRawValue(long raw);

  static UnpauseError unpauseGenericErrorWithError(Underlying error = nullptr);
  static UnpauseError unpauseFailedErrorWithError(Underlying error, const std::string& dealUUID,
                                                  const std::shared_ptr<UnpauseErrorRecovererProtocol>& recoverer);
  // Not done, and nothing refused it (the back end's record shows the deal still paused): told
  // as failed, with the same retry.
  static UnpauseError unpauseNotDoneErrorWithError(Underlying error, const std::string& dealUUID,
                                                   const std::shared_ptr<UnpauseErrorRecovererProtocol>& recoverer);
  static UnpauseError requestDealsErrorWithError(Underlying error = nullptr);
  static UnpauseError requestUnpausableErrorWithError(Underlying error = nullptr);
  static UnpauseError requestReviewsErrorWithError(Underlying error = nullptr);
  static UnpauseError unpausableCriteriaNotMetWithError(Underlying error = nullptr);
  static UnpauseError noResultsErrorWithError(Underlying error = nullptr);
  static UnpauseError acknowledgeErrorWithError(Underlying error = nullptr);
  static UnpauseError invalidParamsErrorWithError(Underlying error = nullptr);

 private:
  static UnpauseError retryError(long code, MTAbstractError::UserInfo info, Underlying error,
                                 const std::string& dealUUID,
                                 const std::shared_ptr<UnpauseErrorRecovererProtocol>& recoverer);
};
