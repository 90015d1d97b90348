#pragma once

#include <string>

namespace services {

// Hands a link to the desktop's opener (xdg-open, or xdg-email for mail) as a separate process,
// never through a shell. Only https and mailto links go; any other scheme is refused.
class DesktopOpener {
 public:
  // True when the link was handed on.
  static bool open(const std::string& url);
  // The schemes handed on.
  static bool isAllowed(const std::string& url);
};

}  // namespace services
