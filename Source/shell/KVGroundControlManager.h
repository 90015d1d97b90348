#pragma once

#include <functional>
#include <optional>
#include <string>

// The remote status check: at most every 12 hours on activation, and at once after a login,
// asks the remote status service for updates and experiments, shows the required update (a block
// of the whole application, see KVApplicationBlock) or the suggested update alert, and hands the
// experiments to the experiment store. The required update is kept across runs until an answer
// that says something of updates (the update part, its versions readable) names no newer forced
// version; a check that got no answer, or while a required update holds one that says nothing of
// updates, is no check: it is asked again soon, and at once at the next start. While the required
// update is up the check is asked again every kRetryInterval, and a block that could not be saved
// says so and is saved again then. Main thread.
class KVGroundControlManager {
 public:
  // Seconds that must have passed (more than) since the last answered check.
  static constexpr double kAppStatusInterval = 43200;
  // Seconds after a check that got no answer (an error, a time-out), or while the required
  // update is up, before it is asked again.
  static constexpr double kRetryInterval = 90;

  // What one call of checkAppStatusForced did.
  enum class Check {
    asked,         // the request went out
    awaited,       // one asked before still awaits its answer, which serves this call too
    notDue,        // the last answered check is recent enough
    noCountry,     // no country is chosen (nor stored): there is nothing to ask with
    noStatusHost,  // no status service host is configured
  };

  // Forced: whatever the time of the last check; a kept required update or an unanswered last
  // check makes it due as well. While one check waits for its answer no second one is sent. The
  // time is stored when an answer came.
  static Check checkAppStatusForced(bool forced);

  // Puts up the required update kept from an earlier run, before any merchant screen works.
  // True when it holds; a kept one that no longer applies (this version is not older than the one
  // it names, or it cannot be read) is forgotten.
  static bool showStoredBlock();
  // Whether a required update is kept (as written, not checked against this version).
  static bool hasStoredBlock();
  // Whether a kept required update holds this version (readable, and newer than it): it holds
  // the application whether or not its alert is up yet.
  static bool keptBlockApplies();

  // Forgets a check in flight and its retry (tests).
  static void reset();

  // The action of the update alerts: opens the link when it is an https address; anything
  // else (nothing included) is ignored with a log line. `opened` learns, on the main queue,
  // whether the desktop took it.
  static void openUpdateLink(const std::optional<std::string>& link, std::function<void(bool opened)> opened = {});
  // An https address with a host.
  static bool isOpenableLink(const std::optional<std::string>& link);
};
