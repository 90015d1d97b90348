#pragma once

#include <sys/types.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/RunLoop.h"

class KVAppDelegate;

// `merchant-app LINK`: one instance runs per settings folder (it holds the folder's instance
// lock), listens on a local socket (mode 0600) named after the folder and opens the links that
// later instances hand it; a later instance hands its link over and exits. Where the socket is
// depends on the environment of the start that listens, so the instance writes it into its lock
// file, where a later start finds it whatever its own environment. Only a peer of the same user
// (SO_PEERCRED) is heard, and a link is only handed to a listener of the same user. Peers are read
// without blocking as the run loop sees their bytes; a peer that has not sent its whole line
// within kPeerSeconds is let go, and at most kMaximumPeers are heard at once (peers that have
// gone, as later starts that gave up while this one was held, take no place): one more is told
// that it is busy, and tries again within its limit, less and less often; the listener logs once
// that it turned a start away, not at every try.
class LinkHandoff {
 public:
  using LinkHandler = std::function<void(const std::string& link)>;
  static constexpr std::size_t kMaximumLinkLength = 2048;
  static constexpr double kPeerSeconds = 2.0;
  static constexpr std::size_t kMaximumPeers = 8;
  // How long a later instance tries to hand its link over (the first may still be starting).
  static constexpr double kHandOverSeconds = 5.0;

  // The settings folder's instance lock, held while the object lives.
  class InstanceLock {
   public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(InstanceLock&& other) noexcept
        : fd_(other.fd_), heldElsewhere_(other.heldElsewhere_), failure_(std::move(other.failure_)) {
      other.fd_ = -1;
    }
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    bool held() const { return fd_ >= 0; }
    // Not held because another process holds it.
    bool heldElsewhere() const { return heldElsewhere_; }
    // Why the folder is of no use when neither this process nor another holds it ("it is not a
    // folder", "it cannot be made: ...", "its lock file cannot be opened: ..."); empty otherwise.
    const std::string& failure() const { return failure_; }

   private:
    friend class LinkHandoff;
    int fd_ = -1;
    bool heldElsewhere_ = false;
    std::string failure_;
  };
  // Makes the settings folder (mode 0700) when it does not exist yet and takes its instance
  // lock; not held when another process holds it, or when the folder is of no use (said why).
  // What a previous holder wrote in the lock file is cleared.
  static InstanceLock claimInstance(const std::filesystem::path& settingsDirectory);

  LinkHandoff() = default;
  ~LinkHandoff();
  LinkHandoff(const LinkHandoff&) = delete;
  LinkHandoff& operator=(const LinkHandoff&) = delete;

  // The settings folder's socket, whatever the folder's path: a short name (a hash of its canonical
  // path) in a folder of this user only, $XDG_RUNTIME_DIR/merchant-app when the session has one,
  // else /tmp/merchant-app-<uid>.
  static std::filesystem::path socketPath(const std::filesystem::path& settingsDirectory);
  // The file whose lock claimInstance takes.
  static std::filesystem::path lockPath(const std::filesystem::path& settingsDirectory);
  // A link is a single line of printable ASCII of bounded length.
  static bool isAcceptableLinkText(const std::string& text);
  // What the running instance said on `fd` by the time a later start gave up waiting for its
  // answer: a whole line that is there now, or nothing. Shuts the connection for reading.
  static std::optional<std::string> answerAfterGivingUp(int fd);

  // Hands the link to the instance listening at the path, trying for up to `seconds` (real
  // time), every wait on the socket included (connecting to a hung instance whose queue of waiting
  // connections is full, sending, the answer), and again when the instance turned it away as busy
  // or let it go untaken; false when none took it in that time (or it refused the link).
  static bool handToRunningInstance(const std::filesystem::path& socket, const std::string& link,
                                    double seconds = kHandOverSeconds);
  // Hands the link to the instance holding the settings folder, at the socket it wrote in its lock
  // file (checked as a socket of ours, named after the folder, in a folder only this user can
  // write in), trying for up to `seconds`; the error says why the link was not taken.
  static foundation::Status handToInstanceOf(const std::filesystem::path& settingsDirectory, const std::string& link,
                                             double seconds = kHandOverSeconds);
  // Writes into the instance lock's file where this listener takes links, or why it takes none.
  void announce(InstanceLock& instance) const;
  // Listens at the path on the main run loop (making its folder, mode 0700, when it does not
  // exist yet; a folder of another user, or one others can write in, is refused); each link from
  // a peer of this user reaches the handler on the main queue. False (logged, and kept for
  // announce) when the socket cannot be made.
  bool listen(const std::filesystem::path& socket, LinkHandler handler);
  void stop();

  // Opens a link given on the command line or handed over: an https link on a marketplace
  // host, or one of the application's own scheme, goes to the delegate as a web link; anything
  // else is ignored (logged without the link). Answers whether it was taken.
  static bool openLink(KVAppDelegate& delegate, const std::string& link);

  // What the listener refused since it started (for logs and tests).
  std::size_t refusedPeers() const { return refusedPeers_; }
  // Peers connected whose line has not come whole yet.
  std::size_t waitingPeers() const { return peers_.size(); }

 private:
  struct Peer {
    foundation::EventSourceId source{};
    std::string line;
    foundation::WorkHandle deadline;
  };
  void acceptPeer();
  void readPeer(int peer);
  // Reads every waiting peer: those that have gone are let go, whole lines are taken.
  void readWaitingPeers();
  // Closes the peer; a refusal is counted and logged with `why`.
  void dropPeer(int peer, const char* why);

  // Logs why it does not listen and keeps it for announce; answers false.
  bool refuseToListen(const std::string& why);

  int fd_ = -1;
  std::filesystem::path path_;
  std::string notListening_ = "it has not started listening";
  foundation::EventSourceId source_{};
  bool listening_ = false;
  LinkHandler handler_;
  std::size_t refusedPeers_ = 0;
  std::map<int, Peer> peers_;
  // The processes turned away as busy and not heard since (the latest few), so that a start that
  // tries again and again is logged once.
  static constexpr std::size_t kRememberedTurnedAway = 64;
  std::deque<pid_t> turnedAway_;
};
