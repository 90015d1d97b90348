#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"

// The "network-mobile" record of one request: what was known when it was sent (URL, method, event
// name and id, time) and when it ended (duration, status, answer length, error, and the session,
// page and user of that moment). It is kept as these fields until the record writer takes it:
// KXRecordSerializer writes it straight to bytes, json() makes the same record as an object.
struct KXNetworkRecord {
  std::string url;
  std::string method;
  std::string eventName;
  std::optional<std::string> eventID;
  foundation::Date sentAt;
  std::string requestID;
  std::int32_t durationMs = 0;
  std::optional<long> statusCode;
  std::optional<long long> responseLength;
  // As the request reported it; redacted when the record is made.
  std::optional<std::string> errorMessage;
  // Shared and never changed (see KXCommonParametersProtocol): a record keeps them without a copy.
  std::shared_ptr<const foundation::Json> session;
  std::shared_ptr<const foundation::Json> page;
  std::shared_ptr<const foundation::Json> user;

  // The record as an object: the URL's scheme, host, explicit port and path, the URL with its
  // personal query values masked, and the error with credentials masked.
  foundation::Json json() const;
};
