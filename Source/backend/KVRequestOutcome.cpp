#include "Source/backend/KVRequestOutcome.h"

#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVTokenRenewal.h"
#include "Source/shell/KVError.h"
#include "platform/net/Errors.h"

KVRequestOutcome KVRequestOutcomes::of(const std::optional<foundation::DomainError>& error) {
  if (!error) return KVRequestOutcome::kAnswered;
  // The outermost error that says something decides: a module's error wraps the transport's.
  for (const foundation::DomainError* e = &*error; e; e = e->underlyingError().get()) {
    if (KVClientSupport::isNoStoreError(*e)) return KVRequestOutcome::kUnknown;
    if (e->domain() == KVError::errorDomain()) {
      if (e->code() == KVTokenRenewal::loggedOutError().code()) return KVRequestOutcome::kUnknown;
      if (e->code() == KVClientSupport::notOfferedError().code()) return KVRequestOutcome::kNotSent;
      continue;
    }
    if (e->domain() != net::kErrorDomain) continue;
    if (const long status = net::statusCode(*e); status != 0) {
      return isGatewayStatus(status) ? KVRequestOutcome::kUnknown : KVRequestOutcome::kRefused;
    }
    switch (e->code()) {
      case net::kErrorTimedOut:
      case net::kErrorNetworkConnectionLost:
      case net::kErrorCancelled:
        return KVRequestOutcome::kUnknown;
      case net::kErrorCannotFindHost:
      case net::kErrorCannotConnectToHost:
      case net::kErrorSecureConnectionFailed:
      case net::kErrorServerCertificateUntrusted:
        return KVRequestOutcome::kNotSent;
      default:
        return KVRequestOutcome::kRefused;
    }
  }
  return KVRequestOutcome::kRefused;
}

std::optional<KVError> KVRequestOutcomes::unknownOutcomeError(const std::optional<foundation::DomainError>& error) {
  if (!error || of(error) != KVRequestOutcome::kUnknown) return std::nullopt;
  if (error->domain() == KVError::errorDomain() && error->code() == KVError::kOutcomeUnknown) {
    return KVError(error->code(), error->errorDescription(), error->localizedFailureReason(), error->underlyingError());
  }
  return KVError::errorWithCode(KVError::kOutcomeUnknown, *error);
}
