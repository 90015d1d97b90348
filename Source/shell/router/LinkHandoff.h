#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"

class KVAppDelegate;

// `merchant-app LINK`: the first instance listens on a local socket in the settings folder
// (mode 0600) and opens the links that later instances hand it; a later instance hands its link
// over and exits. Only a peer of the same user (SO_PEERCRED) is heard.
class LinkHandoff {
 public:
  using LinkHandler = std::function<void(const std::string& link)>;
  static constexpr std::size_t kMaximumLinkLength = 2048;

  LinkHandoff() = default;
  ~LinkHandoff();
  LinkHandoff(const LinkHandoff&) = delete;
  LinkHandoff& operator=(const LinkHandoff&) = delete;

  // Takes the link argument (a "scheme://" text that is not an option) out of the arguments.
  static std::optional<std::string> takeLink(std::vector<std::string>& arguments);
  static std::filesystem::path socketPath(const std::filesystem::path& settingsDirectory);
  // A link is a single line of printable ASCII of bounded length.
  static bool isAcceptableLinkText(const std::string& text);

  // Hands the link to the instance listening at the path; false when none listens (or it
  // refused the link).
  static bool handToRunningInstance(const std::filesystem::path& socket, const std::string& link);
  // Listens at the path on the main run loop; each link from a peer of this user reaches the
  // handler on the main queue. False (logged) when the socket cannot be made.
  bool listen(const std::filesystem::path& socket, LinkHandler handler);
  void stop();

  // Opens a link given on the command line or handed over: an https link on a marketplace
  // host, or one of the application's own scheme, goes to the delegate as a web link; anything
  // else is ignored (logged without the link). Answers whether it was taken.
  static bool openLink(KVAppDelegate& delegate, const std::string& link);

  // What the listener refused since it started (for logs and tests).
  std::size_t refusedPeers() const { return refusedPeers_; }

 private:
  void acceptPeer();

  int fd_ = -1;
  std::filesystem::path path_;
  foundation::EventSourceId source_{};
  bool listening_ = false;
  LinkHandler handler_;
  std::size_t refusedPeers_ = 0;
};
