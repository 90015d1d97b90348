#pragma once

#include <functional>
#include <optional>
#include <string>

// The remote status check: at most every 12 hours on activation, and at once after a login,
// asks the remote status service for updates and experiments, shows the required update (a block
// of the whole application, see KVApplicationBlock) or the suggested update alert, and hands the
// experiments to the experiment store. Main thread.
class KVGroundControlManager {
 public:
  // Seconds that must have passed (more than) since the last request.
  static constexpr double kAppStatusInterval = 43200;

  // Forced: whatever the time of the last request. The time is stored before the request.
  static void checkAppStatusForced(bool forced);

  // The action of the update alerts: opens the link when it is an https address; anything
  // else (nothing included) is ignored with a log line. `opened` learns, on the main queue,
  // whether the desktop took it.
  static void openUpdateLink(const std::optional<std::string>& link, std::function<void(bool opened)> opened = {});
  // An https address with a host.
  static bool isOpenableLink(const std::optional<std::string>& link);
};
