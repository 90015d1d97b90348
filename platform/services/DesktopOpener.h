#pragma once

#include <functional>
#include <optional>
#include <string>

namespace services {

// Hands a link to the desktop's opener (xdg-open, or xdg-email for mail) as a separate process,
// never through a shell. Only https and mailto links go; any other scheme is refused.
class DesktopOpener {
 public:
  // True when the link was handed on. One opener runs per link, whichever way it was asked for:
  // while the opener of the same link still runs, it takes this one too and no other starts.
  static bool open(const std::string& url);
  // The same, and `ended` learns, once and on the main queue, whether the opener took the link:
  // it ended with status 0, or still runs after `kStillRunningSeconds` (a mail program it started
  // in the foreground). Never inside the call; false at once when the opener could not start.
  // Asked again while the opener of the same link runs, no other starts: `ended` learns what that
  // one answers (at once, on the main queue, when it has answered already).
  static void open(const std::string& url, std::function<void(bool taken)> ended);
  static constexpr double kStillRunningSeconds = 5;
  // Stops waiting for the openers still running and joins the threads that waited: their answers
  // never come, and the openers are left to run. The process's end does it before the main loop
  // goes, so that no answer is posted to a loop that is gone.
  static void endWaits();
  // The schemes handed on.
  static bool isAllowed(const std::string& url);
  // A mailto link as it is handed on: its addresses, subject and body only (no attachment,
  // copy or other field); none when its addresses hide a field.
  static std::optional<std::string> mailLink(const std::string& url);
};

}  // namespace services
