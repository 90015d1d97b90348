/*
 * Finds out when a response was answered from its header fields, and puts status codes into short
 * lower-case phrases. Both are plain lookups that change no state.
 */
#include "platform/net/Response.h"

#include "platform/net/HTTPDate.h"

namespace net {

// A missing field and one that parseHTTPDate() cannot read both come back as nothing, so a caller
// cannot tell the two apart.
std::optional<foundation::Date> Response::date() const {
  const auto value = headerValue("Date");
  return value ? parseHTTPDate(*value) : std::nullopt;
}

std::string Response::localizedStringForStatusCode(long statusCode) {
  switch (statusCode) {
    case 200: return "no error";
    case 201: return "created";
    case 202: return "accepted";
    case 204: return "no content";
    case 301: return "moved permanently";
    case 302: return "found";
    case 304: return "not modified";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "request timed out";
    case 409: return "conflict";
    case 410: return "no longer exists";
    case 412: return "precondition failed";
    case 415: return "unsupported media type";
    case 422: return "unprocessable entity";
    case 429: return "too many requests";
    case 500: return "internal server error";
    case 501: return "unimplemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    // Codes without a phrase of their own leave the switch and are named by their hundred: 418
    // gives "client error" and 299 gives "success". Anything outside 100 to 599, such as the 0 of
    // a default-constructed Response, gives "unknown".
    default: break;
  }
  if (statusCode >= 100 && statusCode < 200) return "informational";
  if (statusCode >= 200 && statusCode < 300) return "success";
  if (statusCode >= 300 && statusCode < 400) return "redirected";
  if (statusCode >= 400 && statusCode < 500) return "client error";
  if (statusCode >= 500 && statusCode < 600) return "server error";
  return "unknown";
}

}  // namespace net
