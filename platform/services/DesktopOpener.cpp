#include "platform/services/DesktopOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/foundation/Log.h"

extern char** environ;

namespace services {

namespace {

std::string lowerPrefix(const std::string& url, std::size_t n) {
  std::string s = url.substr(0, std::min(n, url.size()));
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

bool DesktopOpener::isAllowed(const std::string& url) {
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return lowerPrefix(url, 8) == "https://" || lowerPrefix(url, 7) == "mailto:";
}

bool DesktopOpener::open(const std::string& url) {
  if (!isAllowed(url)) {
    foundation::Log::warning("Not handed to the desktop: a link of another scheme");
    return false;
  }
  const std::string program = lowerPrefix(url, 7) == "mailto:" ? "xdg-email" : "xdg-open";
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
  // The opener is not waited for; openers started earlier that have ended are reaped here.
  static std::vector<pid_t> started;
  std::erase_if(started, [](pid_t p) { return ::waitpid(p, nullptr, WNOHANG) != 0; });
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    foundation::Log::warning("The desktop opener could not be started: ", program);
    return false;
  }
  started.push_back(pid);
  return true;
}

}  // namespace services
