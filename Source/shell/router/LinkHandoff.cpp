#include "Source/shell/router/LinkHandoff.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Source/shell/KVAppDelegate.h"
#include "Source/shell/router/DeeplinkManager.h"
#include "platform/foundation/Log.h"
#include "platform/ui/UserActivity.h"

namespace {

constexpr const char* kSocketName = "merchant-app.socket";
constexpr const char* kAcknowledgement = "ok\n";

std::optional<sockaddr_un> addressOf(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

void setTimeout(int fd, int option, long milliseconds) {
  timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, option, &timeout, sizeof(timeout));
}

int connectTo(const std::filesystem::path& path) {
  const auto address = addressOf(path);
  if (!address) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool writeAll(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads up to a newline (not kept) or the limit; nothing on a timeout, an error or no newline.
std::optional<std::string> readLine(int fd, std::size_t limit) {
  std::string line;
  char c = 0;
  while (line.size() <= limit) {
    const ssize_t n = ::recv(fd, &c, 1, 0);
    if (n <= 0) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
  return std::nullopt;
}

}  // namespace

LinkHandoff::~LinkHandoff() { stop(); }

std::optional<std::string> LinkHandoff::takeLink(std::vector<std::string>& arguments) {
  for (auto it = arguments.begin(); it != arguments.end(); ++it) {
    if (!it->empty() && it->front() != '-' && it->find("://") != std::string::npos) {
      std::string link = *it;
      arguments.erase(it);
      return link;
    }
  }
  return std::nullopt;
}

std::filesystem::path LinkHandoff::socketPath(const std::filesystem::path& settingsDirectory) {
  return settingsDirectory / kSocketName;
}

bool LinkHandoff::isAcceptableLinkText(const std::string& text) {
  if (text.empty() || text.size() > kMaximumLinkLength) return false;
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7f) return false;
  }
  return true;
}

bool LinkHandoff::handToRunningInstance(const std::filesystem::path& socket, const std::string& link) {
  if (!isAcceptableLinkText(link)) return false;
  const int fd = connectTo(socket);
  if (fd < 0) return false;
  setTimeout(fd, SO_RCVTIMEO, 2000);
  setTimeout(fd, SO_SNDTIMEO, 2000);
  const bool sent = writeAll(fd, link + "\n");
  const auto answer = sent ? readLine(fd, 8) : std::nullopt;
  ::close(fd);
  return answer && *answer + "\n" == kAcknowledgement;
}

bool LinkHandoff::listen(const std::filesystem::path& socket, LinkHandler handler) {
  stop();
  const auto address = addressOf(socket);
  if (!address) {
    foundation::Log::warning("Link hand-off: the settings folder's path is too long for a socket");
    return false;
  }
  struct stat existing {};
  if (::lstat(socket.c_str(), &existing) == 0) {
    // Only a socket of ours is replaced: one left by an instance that ended.
    if (!S_ISSOCK(existing.st_mode) || existing.st_uid != ::geteuid()) {
      foundation::Log::warning("Link hand-off: something else is in the socket's place; not listening");
      return false;
    }
    if (const int other = connectTo(socket); other >= 0) {
      ::close(other);
      foundation::Log::warning("Link hand-off: another instance listens already");
      return false;
    }
    ::unlink(socket.c_str());
  }
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return false;
  const mode_t previous = ::umask(0077);
  const int bound = ::bind(fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
  ::umask(previous);
  if (bound != 0 || ::chmod(socket.c_str(), 0600) != 0 || ::listen(fd_, 8) != 0) {
    foundation::Log::warning("Link hand-off: cannot listen: ", std::strerror(errno));
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  path_ = socket;
  handler_ = std::move(handler);
  source_ = foundation::RunLoop::main().addEventSource(fd_, POLLIN, [this](short) { acceptPeer(); });
  listening_ = true;
  return true;
}

void LinkHandoff::acceptPeer() {
  const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (peer < 0) return;
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.uid != ::geteuid()) {
    ++refusedPeers_;
    foundation::Log::warning("Link hand-off: refused a link from another user");
    ::close(peer);
    return;
  }
  setTimeout(peer, SO_RCVTIMEO, 1000);
  setTimeout(peer, SO_SNDTIMEO, 1000);
  const auto link = readLine(peer, kMaximumLinkLength);
  if (!link || !isAcceptableLinkText(*link)) {
    ++refusedPeers_;
    foundation::Log::warning("Link hand-off: refused a text that is not a link");
    ::close(peer);
    return;
  }
  writeAll(peer, kAcknowledgement);
  ::close(peer);
  if (handler_) {
    auto handler = handler_;
    foundation::RunLoop::main().post([handler, text = *link] { handler(text); });
  }
}

void LinkHandoff::stop() {
  if (listening_) foundation::RunLoop::main().removeEventSource(source_);
  listening_ = false;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
}

bool LinkHandoff::openLink(KVAppDelegate& delegate, const std::string& link) {
  const auto universal = isAcceptableLinkText(link) ? DeeplinkManager::sharedInstance()->universalLinkForURL(link)
                                                    : std::nullopt;
  if (!universal) {
    // Said to the merchant like any link that cannot be followed, without the link's values.
    foundation::Log::warning("Link refused: not a marketplace link nor one of the application's scheme");
    DeeplinkManager::sharedInstance()->showUnhandledDeeplinkAlert();
    return false;
  }
  ui::UserActivity activity;
  activity.activityType = ui::kUserActivityTypeBrowsingWeb;
  activity.webpageURL = *universal;
  return delegate.continueUserActivity(activity);
}
