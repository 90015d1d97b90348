#include "platform/services/DesktopOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <string_view>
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

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> DesktopOpener::mailLink(const std::string& url) {
  if (lowerPrefix(url, 7) != "mailto:") return std::nullopt;
  const std::string_view rest = std::string_view(url).substr(7);
  const std::size_t question = rest.find('?');
  const std::string_view addresses = rest.substr(0, question);
  const std::string decoded = percentDecoded(addresses);
  if (decoded.find_first_of("?&") != std::string::npos) return std::nullopt;
  std::string link = "mailto:" + std::string(addresses);
  if (question == std::string_view::npos) return link;
  std::string_view fields = rest.substr(question + 1);
  bool subject = false, body = false;
  std::string kept;
  while (!fields.empty()) {
    const std::size_t amp = fields.find('&');
    const std::string_view field = fields.substr(0, amp);
    fields = amp == std::string_view::npos ? std::string_view() : fields.substr(amp + 1);
    std::string name = percentDecoded(field.substr(0, field.find('=')));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    bool& taken = name == "subject" ? subject : body;
    if ((name != "subject" && name != "body") || taken) continue;
    taken = true;
    kept += (kept.empty() ? "?" : "&") + std::string(field);
  }
  return link + kept;
}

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
  const bool mail = lowerPrefix(url, 7) == "mailto:";
  const std::string program = mail ? "xdg-email" : "xdg-open";
  // The mail program would attach files the link names: only the message's own fields go.
  const std::optional<std::string> link = mail ? mailLink(url) : std::optional<std::string>(url);
  if (!link) {
    foundation::Log::warning("Not handed to the desktop: a mail link with hidden fields");
    return false;
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(link->c_str()), nullptr};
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
