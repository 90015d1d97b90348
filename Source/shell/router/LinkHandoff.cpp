#include "Source/shell/router/LinkHandoff.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "Source/shell/KVAppDelegate.h"
#include "Source/shell/router/DeeplinkManager.h"
#include "platform/foundation/Log.h"
#include "platform/ui/UserActivity.h"

namespace {

constexpr const char* kSocketSuffix = ".socket";
constexpr const char* kLockName = "merchant-app.lock";
constexpr const char* kAcknowledgement = "ok\n";

std::optional<sockaddr_un> addressOf(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// The longest socket name a folder is given (a hash, a dot and the suffix).
constexpr std::size_t kSocketFileLength = 16 + 7;

// Where this user's sockets go when the session's runtime folder cannot take them.
std::filesystem::path sharedSocketFolder() {
  return std::filesystem::path("/tmp") / ("merchant-app-" + std::to_string(::geteuid()));
}

// The session's runtime folder ($XDG_RUNTIME_DIR) when it is ours and short enough.
std::optional<std::filesystem::path> runtimeSocketFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return std::nullopt;
  struct stat info {};
  if (::lstat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return std::nullopt;
  auto folder = std::filesystem::path(runtime) / "merchant-app";
  if (folder.string().size() + 1 + kSocketFileLength >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
  return folder;
}

// Nothing when the folder holding sockets is this user's and nobody else can put or replace
// anything in it; else why not.
std::optional<std::string> socketFolderProblem(const std::filesystem::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return "it cannot be read: " + std::string(std::strerror(errno));
  if (S_ISLNK(info.st_mode)) return "it is a link";
  if (!S_ISDIR(info.st_mode)) return "it is not a folder";
  if (info.st_uid != ::geteuid()) return "it belongs to another user";
  if ((info.st_mode & 022) != 0) return "other users can write in it";
  return std::nullopt;
}

// Makes the folder holding sockets for this user only (mode 0700) when it does not exist yet,
// never through a link; nothing when it is there and fit, else why not.
std::optional<std::string> makeSocketFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::exists(folder.parent_path(), error)) {
    const mode_t previous = ::umask(0077);
    std::filesystem::create_directories(folder.parent_path(), error);
    ::umask(previous);
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "it cannot be made: " + std::string(std::strerror(errno));
  return socketFolderProblem(folder);
}

// The server at the other end is this user's.
bool peerIsThisUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::geteuid();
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
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 || !peerIsThisUser(fd)) {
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

// Nothing when the folder is there (made now or before); else why it is not.
std::optional<std::string> createFolder(const std::filesystem::path& directory) {
  std::error_code error;
  if (std::filesystem::is_directory(directory, error)) return std::nullopt;
  if (std::filesystem::exists(std::filesystem::symlink_status(directory, error))) return "it is not a folder";
  const mode_t previous = ::umask(0077);
  std::filesystem::create_directories(directory, error);
  ::umask(previous);
  if (std::error_code ignored; std::filesystem::is_directory(directory, ignored)) return std::nullopt;
  return "it cannot be made" + (error ? ": " + error.message() : std::string());
}

}  // namespace

LinkHandoff::~LinkHandoff() { stop(); }

LinkHandoff::InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

LinkHandoff::InstanceLock& LinkHandoff::InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    heldElsewhere_ = other.heldElsewhere_;
    failure_ = std::move(other.failure_);
    other.fd_ = -1;
  }
  return *this;
}

LinkHandoff::InstanceLock LinkHandoff::claimInstance(const std::filesystem::path& settingsDirectory) {
  InstanceLock lock;
  if (auto unusable = createFolder(settingsDirectory)) {
    lock.failure_ = std::move(*unusable);
    return lock;
  }
  const auto path = lockPath(settingsDirectory);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    lock.failure_ = "its lock file cannot be opened: " + std::string(std::strerror(errno));
    return lock;
  }
  // Released by the system when the process ends, however it ends.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    lock.heldElsewhere_ = errno == EWOULDBLOCK;
    if (!lock.heldElsewhere_) lock.failure_ = "its lock cannot be taken: " + std::string(std::strerror(errno));
    ::close(fd);
    return lock;
  }
  lock.fd_ = fd;
  return lock;
}

std::filesystem::path LinkHandoff::socketPath(const std::filesystem::path& settingsDirectory) {
  // The same folder however it is spelled (relative, through links, not made yet).
  std::error_code error;
  auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(settingsDirectory, error), error);
  if (error) canonical = std::filesystem::absolute(settingsDirectory, error).lexically_normal();
  std::string text = canonical.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  // FNV-1a: short, stable across runs and builds.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  char name[kSocketFileLength + 1] = {};
  std::snprintf(name, sizeof name, "%016llx%s", static_cast<unsigned long long>(hash), kSocketSuffix);
  return runtimeSocketFolder().value_or(sharedSocketFolder()) / name;
}

std::filesystem::path LinkHandoff::lockPath(const std::filesystem::path& settingsDirectory) {
  return settingsDirectory / kLockName;
}

bool LinkHandoff::isAcceptableLinkText(const std::string& text) {
  if (text.empty() || text.size() > kMaximumLinkLength) return false;
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7f) return false;
  }
  return true;
}

bool LinkHandoff::handToRunningInstance(const std::filesystem::path& socket, const std::string& link,
                                        double seconds) {
  if (!isAcceptableLinkText(link)) return false;
  // A folder another user could put a socket in is never used.
  if (socketFolderProblem(socket.parent_path())) return false;
  using Clock = std::chrono::steady_clock;
  const auto limit = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  // The running instance may still be on its way to listening.
  int fd = connectTo(socket);
  while (fd < 0 && Clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fd = connectTo(socket);
  }
  if (fd < 0) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
  const long timeout = std::max<long>(100, static_cast<long>(left));
  setTimeout(fd, SO_RCVTIMEO, timeout);
  setTimeout(fd, SO_SNDTIMEO, timeout);
  const bool sent = writeAll(fd, link + "\n");
  auto answer = sent ? readLine(fd, 8) : std::nullopt;
  if (sent && !answer) {
    // Given up on: from here the running instance can no longer acknowledge, and it opens only
    // what it could acknowledge. An acknowledgement that came just before still counts.
    ::shutdown(fd, SHUT_RD);
    char bytes[8] = {};
    const ssize_t n = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n > 0) answer = std::string(bytes, static_cast<std::size_t>(n)).substr(0, std::strlen(kAcknowledgement) - 1);
  }
  ::close(fd);
  return answer && *answer + "\n" == kAcknowledgement;
}

bool LinkHandoff::listen(const std::filesystem::path& socket, LinkHandler handler) {
  stop();
  const auto address = addressOf(socket);
  if (!address) {
    foundation::Log::warning("Link hand-off: the socket's path is too long; not listening");
    return false;
  }
  // Made for this user only on a first start; never one another user made or can write in.
  if (const auto unusable = makeSocketFolder(socket.parent_path())) {
    foundation::Log::warning("Link hand-off: the socket's folder is of no use (", *unusable, "); not listening");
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
  foundation::Log::info("Link hand-off: links are taken at ", socket.string());
  return true;
}

void LinkHandoff::acceptPeer() {
  // The listening socket does not block: every peer waiting is taken, none is waited for.
  while (true) {
    const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0) return;
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.uid != ::geteuid()) {
      ++refusedPeers_;
      foundation::Log::warning("Link hand-off: refused a link from another user");
      ::close(peer);
      continue;
    }
    if (peers_.size() >= kMaximumPeers) {
      ++refusedPeers_;
      foundation::Log::warning("Link hand-off: too many peers at once; one refused");
      ::close(peer);
      continue;
    }
    auto& loop = foundation::RunLoop::main();
    Peer& entry = peers_[peer];
    entry.source = loop.addEventSource(peer, POLLIN, [this, peer](short) { readPeer(peer); });
    // A whole line in time, or the peer is let go; in every mode of the loop.
    entry.deadline = loop.postAfter(kPeerSeconds, [this, peer] { dropPeer(peer, "a peer sent no whole line in time"); });
  }
}

void LinkHandoff::readPeer(int peer) {
  auto found = peers_.find(peer);
  if (found == peers_.end()) return;
  std::string& line = found->second.line;
  char buffer[512];
  while (true) {
    const ssize_t n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // more later
    if (n <= 0) {
      dropPeer(peer, "a peer left without a whole line");
      return;
    }
    const std::string_view got(buffer, static_cast<std::size_t>(n));
    const auto newline = got.find('\n');
    line.append(got.substr(0, newline));
    if (line.size() > kMaximumLinkLength) {
      dropPeer(peer, "refused a text that is not a link");
      return;
    }
    if (newline == std::string_view::npos) continue;
    const std::string link = line;
    if (!isAcceptableLinkText(link)) {
      dropPeer(peer, "refused a text that is not a link");
      return;
    }
    // A few bytes into an empty socket buffer: never waits. A peer that gave up waiting for them
    // has said that its link was not taken: it is not opened.
    const auto length = std::strlen(kAcknowledgement);
    const bool acknowledged =
        ::send(peer, kAcknowledgement, length, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(length);
    if (!acknowledged) {
      dropPeer(peer, "a peer gave up before its link was taken; not opened");
      return;
    }
    dropPeer(peer, nullptr);
    if (handler_) {
      auto handler = handler_;
      foundation::RunLoop::main().post([handler, link] { handler(link); });
    }
    return;
  }
}

void LinkHandoff::dropPeer(int peer, const char* why) {
  auto found = peers_.find(peer);
  if (found == peers_.end()) return;
  foundation::RunLoop::main().removeEventSource(found->second.source);
  found->second.deadline.cancel();
  peers_.erase(found);
  ::close(peer);
  if (why) {
    ++refusedPeers_;
    foundation::Log::warning("Link hand-off: ", why);
  }
}

void LinkHandoff::stop() {
  while (!peers_.empty()) dropPeer(peers_.begin()->first, nullptr);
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
