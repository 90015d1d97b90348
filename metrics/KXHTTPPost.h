#pragma once

#include <string>

#include "platform/net/CurlEngine.h"

// A blocking HTTPS POST for the record upload: the body as given (moved in: a record file's body
// is up to a megabyte), the file's upload identifier as the only header of the library's own,
// the platform's default time-out and a whole deadline. Called from a background queue; never
// from the main thread.
struct KXHTTPPostResult {
  long statusCode = 0;  // 0 when there was no answer
  std::string errorText;
};

class KXHTTPPost {
 public:
  // Seconds a whole upload may take, however its bytes move (on the run loop's clock).
  static constexpr double kUploadDeadline = 90;

  static KXHTTPPostResult post(const std::string& url, std::string body, const std::string& uploadID);
  // The same on the caller's kept connection: the uploads of one queue share one TLS connection
  // while the server keeps it open (the upload identifier makes a repeat harmless).
  static KXHTTPPostResult post(net::CurlEngine::KeptConnection& connection, const std::string& url,
                               std::string body, const std::string& uploadID);
};
