/*
 * Builds the HTTP client's errors, reads back what they carry and puts failures into words. The
 * makers pack status, body bytes and URL into userInfo under the keys of Errors.h, and the readers
 * look up the same keys, falling back to 0 or an empty string. For wording, failureReason first
 * finds the client's own error inside a wrapped one, while failureMessage works from a bare code,
 * a flag and a URL.
 */
#include "platform/net/Errors.h"

#include <vector>

#include "platform/foundation/Url.h"

namespace net {

using foundation::DomainError;
using foundation::Json;

DomainError makeError(long code, std::string description, const std::string& url) {
  Json info = Json::object();
  // An empty URL leaves the key out, so a reader finds either a real URL or no key at all.
  if (!url.empty()) info[kErrorURLKey] = url;
  return DomainError(kErrorDomain, code, std::move(description), std::nullopt, nullptr, std::move(info));
}

DomainError makeStatusError(const Response& response, const std::string& body) {
  Json info = Json::object();
  info[kErrorStatusKey] = response.statusCode();
  // Kept as bytes: a body need not be UTF-8, and the error may be printed.
  info[kErrorBodyKey] = Json::binary(std::vector<std::uint8_t>(body.begin(), body.end()));
  info[kErrorURLKey] = response.url();
  const std::string description = "Request failed: " +
                                  Response::localizedStringForStatusCode(response.statusCode()) + " (" +
                                  std::to_string(response.statusCode()) + ")";
  // The code is the same for every refused status; to tell a 404 from a 500, read the status back
  // with statusCode.
  return DomainError(kErrorDomain, kErrorBadServerResponse, description, std::nullopt, nullptr,
                     std::move(info));
}

long statusCode(const DomainError& error) {
  const Json& info = error.userInfo();
  auto it = info.find(kErrorStatusKey);
  // A missing or non-integer entry reads as 0, which no HTTP status uses, so callers can test for
  // "> 0".
  if (it == info.end() || !it->is_number_integer()) return 0;
  return it->get<long>();
}

std::string responseBody(const DomainError& error) {
  const Json& info = error.userInfo();
  auto it = info.find(kErrorBodyKey);
  if (it == info.end()) return {};
  // Bytes are how makeStatusError stores a body; one stored as text is accepted too, and other
  // types read as no body.
  if (it->is_binary()) {
    const auto& bytes = it->get_binary();
    return std::string(bytes.begin(), bytes.end());
  }
  if (it->is_string()) return it->get<std::string>();
  return {};
}

bool isCancelled(const DomainError& error) {
  // The domain is compared too, since another domain may use the same number for something else.
  return error.domain() == kErrorDomain && error.code() == kErrorCancelled;
}

}  // namespace net

namespace net {

const DomainError* transportErrorIn(const DomainError& error) {
  // Starts at the error itself and stops at the first match from the outside. The pointer leads
  // into the chain, so it must not outlive the error passed in.
  for (const DomainError* current = &error; current; current = current->underlyingError().get()) {
    if (current->domain() == kErrorDomain) return current;
  }
  return nullptr;
}

std::string failureReason(const DomainError& error) {
  const DomainError* transport = transportErrorIn(error);
  if (!transport) return error.localizedDescription();
  if (const long status = statusCode(*transport); status > 0) {
    return "refused by the server (HTTP " + std::to_string(status) + ")";
  }
  switch (transport->code()) {
    case kErrorCannotConnectToHost: {
      const auto& info = transport->userInfo();
      const auto unreachable = info.find(kErrorUnreachableKey);
      // Only a flag that is present, boolean and true counts; without it the failure is worded as
      // a refusal.
      if (unreachable != info.end() && unreachable->is_boolean() && unreachable->get<bool>()) {
        return "the server cannot be reached";
      }
      return "connection refused";
    }
    case kErrorCannotFindHost:
      return "the server's name was not found";
    case kErrorTimedOut:
      return "timed out";
    case kErrorNetworkConnectionLost:
      return "the connection closed without an answer";
    case kErrorServerCertificateUntrusted:
      return "the server's certificate is not trusted";
    case kErrorSecureConnectionFailed:
      return "no secure connection could be made";
    case kErrorCancelled:
      return "cancelled";
    case kErrorCannotParseResponse:
      return "the server's answer could not be read";
    case kErrorDataLengthExceedsMaximum:
      return "the server's answer was too large";
    default:
      // Codes without a phrase, such as kErrorBadURL, fall back to the description given when the
      // error was made.
      return transport->localizedDescription();
  }
}

namespace {

// "host:port" of a URL, for a sentence; "the server" when it cannot be read.
std::string serverName(const std::string& url) {
  const auto parsed = foundation::Url::parse(url);
  if (!parsed || parsed->host().empty()) return "the server";
  std::string name = parsed->host();
  // Host "localhost" with port 8080 gives "localhost:8080"; without a port the host stands alone.
  if (parsed->port()) name += ":" + std::to_string(*parsed->port());
  return name;
}

}  // namespace

// The unreachable flag matters only for kErrorCannotConnectToHost; other codes ignore it.
std::string failureMessage(long code, bool unreachable, const std::string& url) {
  switch (code) {
    case kErrorCannotConnectToHost:
      return unreachable ? serverName(url) + " cannot be reached from this network."
                         : serverName(url) + " refused the connection: no server is answering there.";
    case kErrorCannotFindHost:
      return "No server named " + serverName(url) + " was found.";
    case kErrorTimedOut:
      return "The server did not answer in time.";
    case kErrorNetworkConnectionLost:
      return "The connection closed before the server answered.";
    case kErrorServerCertificateUntrusted:
      return "The certificate of " + serverName(url) +
             " is not trusted. For a test server, start the application with --ca-file naming its "
             "certificate authority's file.";
    case kErrorSecureConnectionFailed:
      return "No secure connection could be made to " + serverName(url) + ".";
    case kErrorDataLengthExceedsMaximum:
      return "The server's answer was too large.";
    default:
      // Cancelled and bad-status codes end here too, so a caller must be ready for an empty
      // sentence.
      return {};
  }
}

}  // namespace net
