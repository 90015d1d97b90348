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
#include <vector>

#include "Source/shell/KVAppDelegate.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/router/DeeplinkManager.h"
#include "platform/foundation/Log.h"
#include "platform/ui/UserActivity.h"

namespace {

constexpr const char* kSocketSuffix = ".socket";
constexpr const char* kLockName = "merchant-app.lock";
constexpr const char* kAcknowledgement = "ok\n";
// Said to a start turned away because the instance hears as many as it can at once.
constexpr const char* kBusy = "busy\n";
// The answer of a running instance that a block holds: the link is not opened, and why.
constexpr const char* kNotOpenedAnswer = "not opened: ";
constexpr std::size_t kMaximumAnswerLength = 512;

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

// What the instance holding a settings folder writes in its lock file, one line.
constexpr const char* kListeningRecord = "listening ";
constexpr const char* kNotListeningRecord = "not listening: ";
constexpr std::size_t kMaximumRecordLength = 1024;

// The settings folder's socket name, the same however the folder is spelled (relative, through
// links, not made yet).
std::string socketName(const std::filesystem::path& settingsDirectory) {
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
  return name;
}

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

using Clock = std::chrono::steady_clock;

Clock::time_point limitAfter(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Whole milliseconds left before the limit (rounded up), 0 once it has passed.
long millisecondsUntil(Clock::time_point limit) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(limit - Clock::now()).count();
  return std::max<long>(0, static_cast<long>(left));
}

// Waits until the socket is ready for the events or the limit has passed; false on the limit or an
// error.
bool waitUntil(int fd, short events, Clock::time_point limit) {
  while (true) {
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long>(millisecondsUntil(limit), 60'000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
    if (ready == 0 && Clock::now() >= limit) return false;
  }
}

// Text read from a file, fit for a terminal line: no control characters.
std::string printable(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return text;
}

// A connection to a listener of this user, or why there is none.
struct Connection {
  int fd = -1;
  std::string why;
  bool final = false;  // trying again will not change it
  bool busy = false;   // something listens but took no connection before the limit
};

constexpr const char* kNoAnswer = "the running instance did not answer in time (it may be busy or stopped)";

// Connects, waiting no later than the limit. On a local socket a listener whose queue of waiting
// connections is full (its loop hung, and later starts piled up) keeps a blocking connect waiting
// until it accepts one, which may be never; the send timeout bounds that wait.
Connection connectTo(const std::filesystem::path& path, Clock::time_point limit) {
  Connection connection;
  const auto address = addressOf(path);
  if (!address) return {-1, "the socket's path is too long", true};
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {-1, "no socket can be made: " + std::string(std::strerror(errno)), true};
  // A timeout of zero would be none at all: at least a millisecond.
  const long timeout = std::max<long>(1, millisecondsUntil(limit));
  const timeval wait{timeout / 1000, (timeout % 1000) * 1000};
  if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait) != 0) {
    const std::string error = std::strerror(errno);
    ::close(fd);
    return {-1, "no time limit can be set on the socket: " + error, true};
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS) {
      connection.why = kNoAnswer;
      connection.busy = true;
    } else {
      connection.why = "nothing listens at " + printable(path.string()) + " (" + std::strerror(error) + ")";
    }
    return connection;
  }
  if (!peerIsThisUser(fd)) {
    ::close(fd);
    return {-1, "the socket at " + printable(path.string()) + " is another user's", true};
  }
  connection.fd = fd;
  return connection;
}

// Sends the whole text, waiting no later than the limit.
bool writeAll(int fd, const std::string& text, Clock::time_point limit) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitUntil(fd, POLLOUT, limit)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// A line read: its text, or nothing (and whether the other end closed the connection first).
struct Line {
  std::optional<std::string> text;
  bool closed = false;
};

// Reads up to a newline (not kept) or the length limit, waiting no later than the time limit;
// no text on the time limit, an error, the connection's end or no newline.
Line readLine(int fd, std::size_t length, Clock::time_point limit) {
  std::string line;
  char c = 0;
  while (line.size() <= length) {
    const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitUntil(fd, POLLIN, limit)) return {};
      continue;
    }
    if (n == 0 || (n < 0 && errno == ECONNRESET)) return {std::nullopt, true};
    if (n < 0) return {};
    if (c == '\n') return {line, false};
    line += c;
  }
  return {};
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

// Where a link can be handed: a socket to try, or why there is none.
struct Target {
  std::filesystem::path socket;
  std::string why;
  bool final = false;  // waiting will not change it
};

constexpr const char* kNotSaidYet = "the running instance has not said where it takes links (it may still be starting)";

// What the instance holding the settings folder wrote in its lock file, checked: a socket of this
// user, named after the folder, in a folder nobody else can put or replace anything in.
Target announcedTarget(const std::filesystem::path& settingsDirectory) {
  const auto lock = LinkHandoff::lockPath(settingsDirectory);
  const int fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {{}, "its lock file cannot be read: " + std::string(std::strerror(errno)), true};
  struct stat info {};
  char buffer[kMaximumRecordLength] = {};
  const bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
  const ssize_t n = ours ? ::pread(fd, buffer, sizeof buffer, 0) : -1;
  ::close(fd);
  if (!ours) return {{}, "its lock file is not this user's alone", true};
  std::string record(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  // Nothing, or a line still being written.
  const auto newline = record.find('\n');
  if (newline == std::string::npos) return {{}, kNotSaidYet, false};
  record.resize(newline);
  if (record.rfind(kNotListeningRecord, 0) == 0) {
    return {{}, "the running instance takes no links: " + printable(record.substr(std::strlen(kNotListeningRecord))), true};
  }
  if (record.rfind(kListeningRecord, 0) != 0) return {{}, "its lock file does not say where the running instance takes links", true};
  const std::filesystem::path socket = record.substr(std::strlen(kListeningRecord));
  const std::string said = printable(socket.string());
  if (!socket.is_absolute() || socket.lexically_normal() != socket || socket.filename() != socketName(settingsDirectory)) {
    return {{}, "the running instance's socket " + said + " is not the one named after its settings folder", true};
  }
  if (const auto problem = socketFolderProblem(socket.parent_path())) {
    return {{}, "the folder of the running instance's socket " + said + " is of no use (" + *problem + ")", true};
  }
  struct stat existing {};
  if (::lstat(socket.c_str(), &existing) == 0 && (!S_ISSOCK(existing.st_mode) || existing.st_uid != ::geteuid())) {
    return {{}, said + " is not a socket of this user's", true};
  }
  return {socket, {}, false};
}

constexpr const char* kBusyWhy = "the running instance was busy with the links of other starts and took none more in time";
constexpr const char* kClosedWhy = "the running instance closed the connection without taking the link";

// What came of one try: taken, or why not and whether another try may go through.
struct Try {
  foundation::Status status;
  bool again = false;
};

// Sends the link on the connection and waits until the limit for the acknowledgement; closes it.
// An instance that turned the link away because it was busy, or that let the connection go
// before it took the link, opens nothing of it: it may be tried again.
Try sendLink(int fd, const std::string& link, Clock::time_point limit) {
  const bool sent = writeAll(fd, link + "\n", limit);
  // A send refused because the instance turned the connection away at once: what it said first is
  // there to read, without waiting.
  const Line read = readLine(fd, kMaximumAnswerLength, sent ? limit : Clock::now());
  auto answer = read.text;
  if (sent && !answer && !read.closed) {
    // Given up on: from here the running instance can no longer acknowledge, and it opens only
    // what it could acknowledge. An acknowledgement that came just before still counts.
    answer = LinkHandoff::answerAfterGivingUp(fd);
  }
  ::close(fd);
  if (answer && *answer + "\n" == kAcknowledgement) return {foundation::Status(), false};
  // Not opened because a block holds the running instance: said why, and not tried again.
  if (answer && answer->rfind(kNotOpenedAnswer, 0) == 0) {
    return {foundation::Status::failure("the running instance did not open it: " +
                                        printable(answer->substr(std::strlen(kNotOpenedAnswer)))),
            false};
  }
  if (answer && *answer + "\n" == kBusy) return {foundation::Status::failure(kBusyWhy), true};
  if (!answer && read.closed) return {foundation::Status::failure(kClosedWhy), true};
  return {foundation::Status::failure(answer ? "the running instance refused the link" : kNoAnswer), false};
}

// The pauses between tries: the first short (the instance may be just starting), each next one
// twice as long, up to the longest.
constexpr Clock::duration kFirstPause = std::chrono::milliseconds(50);
constexpr Clock::duration kLongestPause = std::chrono::milliseconds(800);

// Tries to hand the link over until the limit, at the target `find` answers each time.
foundation::Status handOverUntil(const std::string& link, Clock::time_point limit, const std::function<Target()>& find) {
  if (!LinkHandoff::isAcceptableLinkText(link)) return foundation::Status::failure("it is not a single line of printable characters");
  // Why an earlier try was turned away: still the reason when the time runs out on a later one.
  std::string turnedAway;
  Clock::duration pause = kFirstPause;
  const auto fail = [&turnedAway](const std::string& why) {
    return foundation::Status::failure(why == kNoAnswer && !turnedAway.empty() ? turnedAway : why);
  };
  while (true) {
    const Target target = find();
    std::string why = target.why;
    bool final = target.final;
    if (!target.socket.empty()) {
      const auto connection = connectTo(target.socket, limit);
      if (connection.fd >= 0) {
        auto tried = sendLink(connection.fd, link, limit);
        if (tried.status.ok()) return tried.status;
        if (!tried.again) return fail(tried.status.error().message);
        // Turned away with nothing opened: a place may come free before the limit.
        why = turnedAway = tried.status.error().message;
      } else {
        why = connection.why;
        final = connection.final;
      }
    }
    // The running instance may still be on its way to listening, or busy.
    if (final || Clock::now() >= limit) return fail(why);
    // Tried again soon at first, then less and less often: starts piled up on a busy instance
    // do not keep it busier turning them away. Never past the limit.
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, limit - Clock::now()));
    pause = std::min<Clock::duration>(pause * 2, kLongestPause);
  }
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
  // What the previous holder said about its socket is no longer true.
  if (::ftruncate(fd, 0) != 0) foundation::Log::warning("Link hand-off: the instance lock's file cannot be cleared");
  lock.fd_ = fd;
  return lock;
}

std::filesystem::path LinkHandoff::socketPath(const std::filesystem::path& settingsDirectory) {
  return runtimeSocketFolder().value_or(sharedSocketFolder()) / socketName(settingsDirectory);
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
  return handOverUntil(link, limitAfter(seconds), [&socket] {
    // A folder another user could put a socket in is never used.
    if (const auto problem = socketFolderProblem(socket.parent_path())) return Target{{}, *problem, true};
    return Target{socket, {}, false};
  }).ok();
}

foundation::Status LinkHandoff::handToInstanceOf(const std::filesystem::path& settingsDirectory, const std::string& link,
                                                 double seconds) {
  return handOverUntil(link, limitAfter(seconds), [&settingsDirectory] { return announcedTarget(settingsDirectory); });
}

void LinkHandoff::announce(InstanceLock& instance) const {
  if (!instance.held()) return;
  const std::string record =
      printable(listening_ ? kListeningRecord + path_.string() : kNotListeningRecord + notListening_) + "\n";
  // A reader that comes in between finds no whole line and tries again.
  if (::ftruncate(instance.fd_, 0) != 0 ||
      ::pwrite(instance.fd_, record.data(), record.size(), 0) != static_cast<ssize_t>(record.size())) {
    foundation::Log::warning("Link hand-off: the instance lock's file cannot be written: ", std::strerror(errno));
  }
}

bool LinkHandoff::refuseToListen(const std::string& why) {
  foundation::Log::warning("Link hand-off: ", why, "; not listening");
  notListening_ = why;
  return false;
}

bool LinkHandoff::listen(const std::filesystem::path& socket, LinkHandler handler) {
  stop();
  const auto address = addressOf(socket);
  if (!address) return refuseToListen("the socket's path " + socket.string() + " is too long");
  // Made for this user only on a first start; never one another user made or can write in.
  if (const auto unusable = makeSocketFolder(socket.parent_path())) {
    return refuseToListen("the socket's folder " + socket.parent_path().string() + " is of no use (" + *unusable + ")");
  }
  struct stat existing {};
  if (::lstat(socket.c_str(), &existing) == 0) {
    // Only a socket of ours is replaced: one left by an instance that ended.
    if (!S_ISSOCK(existing.st_mode) || existing.st_uid != ::geteuid()) {
      return refuseToListen("something else is in the socket's place " + socket.string());
    }
    // A listener that answers, or one whose queue is full, is alive; waited for a moment only.
    if (const auto other = connectTo(socket, limitAfter(0.2)); other.fd >= 0 || other.busy) {
      if (other.fd >= 0) ::close(other.fd);
      return refuseToListen("another instance listens at " + socket.string() + " already");
    }
    ::unlink(socket.c_str());
  }
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return refuseToListen("no socket can be made: " + std::string(std::strerror(errno)));
  const mode_t previous = ::umask(0077);
  const int bound = ::bind(fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
  ::umask(previous);
  if (bound != 0 || ::chmod(socket.c_str(), 0600) != 0 || ::listen(fd_, 8) != 0) {
    const std::string error = std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return refuseToListen("cannot listen at " + socket.string() + ": " + error);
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
    // Starts that gave up while this loop was held (their connections queued, then left) take no
    // place from one that still waits.
    if (peers_.size() >= kMaximumPeers) readWaitingPeers();
    if (peers_.size() >= kMaximumPeers) {
      ++refusedPeers_;
      // A start tries again until its limit: said once for it, not at every try.
      if (std::find(turnedAway_.begin(), turnedAway_.end(), credentials.pid) == turnedAway_.end()) {
        if (turnedAway_.size() >= kRememberedTurnedAway) turnedAway_.pop_front();
        turnedAway_.push_back(credentials.pid);
        foundation::Log::warning("Link hand-off: too many peers at once; a start turned away (it tries again)");
      }
      // A few bytes into an empty socket buffer: never waits. The start tries again.
      ::send(peer, kBusy, std::strlen(kBusy), MSG_NOSIGNAL | MSG_DONTWAIT);
      ::close(peer);
      continue;
    }
    // Heard now: should it be turned away again (or another process of its number), that is news.
    std::erase(turnedAway_, credentials.pid);
    auto& loop = foundation::RunLoop::main();
    Peer& entry = peers_[peer];
    entry.source = loop.addEventSource(peer, POLLIN, [this, peer](short) { readPeer(peer); });
    // A whole line in time, or the peer is let go; in every mode of the loop.
    entry.deadline = loop.postAfter(kPeerSeconds, [this, peer] { dropPeer(peer, "a peer sent no whole line in time"); });
    // What it sent already, or that it has gone, is known now.
    readPeer(peer);
  }
}

void LinkHandoff::readWaitingPeers() {
  std::vector<int> waiting;
  waiting.reserve(peers_.size());
  for (const auto& [peer, entry] : peers_) waiting.push_back(peer);
  for (int peer : waiting) readPeer(peer);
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
    // A block holds the application: nothing opens over it, and the later start says why.
    if (const auto why = KVApplicationBlock::reason()) {
      KVApplicationBlock::holds("a link handed over by a later start");
      const std::string answer = kNotOpenedAnswer + *why + "\n";
      (void)::send(peer, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      dropPeer(peer, "a link not opened while a block is up");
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
  if (listening_) {
    foundation::RunLoop::main().removeEventSource(source_);
    notListening_ = "it has stopped listening";
  }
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

std::optional<std::string> LinkHandoff::answerAfterGivingUp(int fd) {
  ::shutdown(fd, SHUT_RD);
  // What came is read as a whole line: a "busy" that came just after is still busy, not a
  // refusal.
  char bytes[64] = {};
  const ssize_t n = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
  if (n <= 0) return std::nullopt;
  const std::string came(bytes, static_cast<std::size_t>(n));
  const auto end = came.find('\n');
  if (end == std::string::npos) return std::nullopt;
  return came.substr(0, end);
}
