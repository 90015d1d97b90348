/*
 * Builds a request's record as a JSON object in two steps: a KXSpoorixDictionary collects the text
 * members and the URL's parts, then numbers, shared objects and the error are set on the finished
 * object. KXRecordSerializer::appendNetworkRecord writes the same keys from the same fields, so a
 * key changed here must change there too.
 */
#include "metrics/KXNetworkRecord.h"

#include "metrics/KXRecordPrivacy.h"
#include "metrics/KXSpoorixDictionary.h"
#include "metrics/Pod/Categories/NSDate+RFC339Representation.h"
#include "platform/foundation/Url.h"

foundation::Json KXNetworkRecord::json() const {
  const auto parsed = foundation::Url::parse(url);
  KXSpoorixDictionary made;
  made.setObject(eventName, "event_name");
  if (eventID) made.setObject(*eventID, "event_id");
  made.setObject(NSDateRFC339Representation::RFC3339DateStringFromDate(sentAt), "event_client_timestamp");
  // A URL that does not parse costs the record its protocol, hostName, port and path, but "url" is
  // still set below.
  if (parsed) {
    made.setObject(parsed->scheme(), "protocol");
    made.setObject(parsed->host(), "hostName");
    if (parsed->port()) made.setObject(foundation::Json(*parsed->port()), "port");
    made.setObject(parsed->path(), "path");
  }
  made.setObject(KXRecordPrivacy::redactedURL(url), "url");
  made.setObject(foundation::Json(0), "requestLength");
  made.setObject(requestID, "requestId");
  made.setObject(method, "method");
  foundation::Json record = std::move(made).unmutableCopy();
  record["duration_ms"] = durationMs;
  if (statusCode) record["statusCode"] = *statusCode;
  if (responseLength) record["responseLength"] = *responseLength;
  // Assigning through the pointer copies the shared object, so changing the returned record leaves
  // the session, page and user untouched.
  if (session) record["session"] = *session;
  if (page) record["page"] = *page;
  if (user) record["user"] = *user;
  if (errorMessage) record["error"] = KXRecordPrivacy::redactedText(*errorMessage);
  return record;
}
