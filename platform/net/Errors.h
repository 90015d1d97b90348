#pragma once

#include <string>

#include "platform/foundation/DomainError.h"
#include "platform/net/Response.h"

namespace net {

// The domain of every error the HTTP client reports.
inline constexpr const char* kErrorDomain = "net";

// Error codes, numbered as the platform's URL loading errors are.
enum ErrorCode : long {
  kErrorUnknown = -1,
  kErrorCancelled = -999,
  kErrorBadURL = -1000,
  kErrorTimedOut = -1001,
  kErrorUnsupportedURL = -1002,
  kErrorCannotFindHost = -1003,
  kErrorCannotConnectToHost = -1004,
  kErrorNetworkConnectionLost = -1005,
  kErrorBadServerResponse = -1011,   // a status outside 200-299
  kErrorCannotParseResponse = -1017,  // a body that is not JSON
  kErrorDataLengthExceedsMaximum = -1103,  // an answer larger than the request allows
  kErrorSecureConnectionFailed = -1200,
  kErrorServerCertificateUntrusted = -1202,
};

// userInfo keys of an error made for an HTTP response.
inline constexpr const char* kErrorStatusKey = "status";  // number
inline constexpr const char* kErrorBodyKey = "body";      // bytes (JSON binary)
inline constexpr const char* kErrorURLKey = "url";        // text
// userInfo key of a failed connect: true when no route led to the server (rather than a refusal).
inline constexpr const char* kErrorUnreachableKey = "unreachable";

foundation::DomainError makeError(long code, std::string description, const std::string& url = {});
// The error for a status outside the acceptable ones; it carries the status, the body and the URL.
foundation::DomainError makeStatusError(const Response& response, const std::string& body);

// The HTTP status an error carries; 0 when it came without a response.
long statusCode(const foundation::DomainError& error);
// The response body an error carries (empty without one).
std::string responseBody(const foundation::DomainError& error);
bool isCancelled(const foundation::DomainError& error);
// The HTTP client's error that a chain of errors (each wrapping the next) ends in; none when the
// chain holds no error of this domain.
const foundation::DomainError* transportErrorIn(const foundation::DomainError& error);
// What went wrong, in a few words a log line or an alert can say: "connection refused", "the
// server's certificate is not trusted", "timed out", "refused by the server (HTTP 503)" ...;
// an error of another kind says its own description.
std::string failureReason(const foundation::DomainError& error);
// The sentence an alert shows for a failed exchange of this code with `url` (the failure reason
// of the client's errors): what went wrong and, for an untrusted certificate, what to do; empty
// for a code without one.
std::string failureMessage(long code, bool unreachable, const std::string& url);

}  // namespace net
