/*
 * Builds upload errors; codes 0, 4 and 5 carry an "Info" text, while 2 and 3 get an empty object.
 */
#include "metrics/KXMetricsError.h"

foundation::DomainError KXMetricsError::uploaderError(long code) {
  foundation::Json info = foundation::Json::object();
  if (code == kNoFile || code == kNotUTF8 || code == kUnreadable) info["Info"] = "The directory is empty";
  return foundation::DomainError(kUploaderDomain, code, std::nullopt, std::nullopt, nullptr, std::move(info));
}
