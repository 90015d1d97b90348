#pragma once

#include <string>

// A blocking HTTPS POST for the record upload: the body as given, the file's upload identifier as
// the only header of the library's own, the platform's default time-out. Called from a background
// queue; never from the main thread.
struct KXHTTPPostResult {
  long statusCode = 0;  // 0 when there was no answer
  std::string errorText;
};

class KXHTTPPost {
 public:
  static KXHTTPPostResult post(const std::string& url, const std::string& body, const std::string& uploadID);
};
