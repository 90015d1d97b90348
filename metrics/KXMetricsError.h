#pragma once

#include "platform/foundation/DomainError.h"

// Errors of the record upload, in the domain "MetricsUploaderErrorDomain".
struct KXMetricsError {
  static constexpr const char* kUploaderDomain = "MetricsUploaderErrorDomain";
  enum Code : long {
    kNoFile = 0,          // no path, or no file at the path
    kBadStatus = 2,       // the answer is not HTTP 200, or there is no answer
    kDeleteFailed = 3,    // sent, but the file cannot be deleted
    kNotUTF8 = 4,         // the file's bytes are not valid UTF-8
    kUnreadable = 5,      // the file cannot be read
  };
  static foundation::DomainError uploaderError(long code);
};
