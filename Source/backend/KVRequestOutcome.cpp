#include "Source/backend/KVRequestOutcome.h"

#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVTokenRenewal.h"
#include "Source/shell/KVError.h"
#include "platform/net/Errors.h"

namespace {

// The HTTP statuses that say nothing of what the back end behind the gateway did.
bool isGatewayStatus(long status) { return status == 502 || status == 503 || status == 504; }

}  // namespace

KVRequestOutcome KVRequestOutcomes::of(const std::optional<foundation::DomainError>& error) {
  if (!error) return KVRequestOutcome::kAnswered;
  // The outermost error that says something decides: a module's error wraps the transport's.
  for (const foundation::DomainError* e = &*error; e; e = e->underlyingError().get()) {
    if (KVClientSupport::isNoStoreError(*e)) return KVRequestOutcome::kUnknown;
    if (e->domain() == KVError::errorDomain()) {
      // Read so already (a look-up that could not settle it): whatever it wraps.
      if (e->code() == KVError::kOutcomeUnknown) return KVRequestOutcome::kUnknown;
      if (e->code() == KVTokenRenewal::loggedOutError().code()) return KVRequestOutcome::kUnknown;
      if (e->code() == KVClientSupport::notOfferedError().code()) return KVRequestOutcome::kNotSent;
      continue;
    }
    if (e->domain() != net::kErrorDomain) continue;
    if (const long status = net::statusCode(*e); status != 0) {
      // A success whose answer could not be read: the back end acted.
      if (status >= 200 && status < 300) return KVRequestOutcome::kUnknown;
      return isGatewayStatus(status) ? KVRequestOutcome::kUnknown : KVRequestOutcome::kRefused;
    }
    switch (e->code()) {
      case net::kErrorTimedOut:
      case net::kErrorNetworkConnectionLost:
      case net::kErrorCancelled:
      // A transport failure nobody named: it may have ended after the request left.
      case net::kErrorUnknown:
        return KVRequestOutcome::kUnknown;
      // The answer came, past the size it may have: the back end acted on the request.
      case net::kErrorDataLengthExceedsMaximum:
        return KVRequestOutcome::kUnknown;
      // An address that could not be made or is not spoken: nothing left.
      case net::kErrorBadURL:
      case net::kErrorUnsupportedURL:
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
