#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Source/shell/router/LinkHandoff.h"
#include "app/AppOptions.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Result.h"

class KVAppDelegate;

namespace sandbox {
class Server;
}

// The headless demo: the local marketplace stand-in runs in this process, the application is
// pointed at it, a demo user of its data is logged in the way the login module stores a login
// (so that the launch's automatic login restores it), and each step is printed.
class DemoRun {
 public:
  DemoRun();
  ~DemoRun();

  // Starts the stand-in on a free port and points the options at it: server override, CA file,
  // status, tracking and log hosts, and (unless given) the settings directory: the folder "demo"
  // inside the usual one, emptied but for its outbox and its lock file, where a later `merchant-app LINK` finds the demo (see
  // handToRunningDemo); a fresh temporary folder when another demo run holds it or it cannot be
  // used (said which). With a server given (--server), that stand-in answers instead and the
  // hosts not given point at it. Each error names its cause in a sentence of its own.
  foundation::Status start(AppOptions& options);
  // Before the launch: logs the demo user in through the auth and merchant clients and stores
  // the login. A failed login is printed; the application then starts logged out. Under a
  // required update kept from an earlier run it logs nothing in and sends nothing.
  void logIn();
  // --signed-out: logs nobody in, and says whether a login stored in the settings folder is left
  // for a later start.
  void startSignedOut();
  // How long the login waits for each of its requests' answers before it gives up and the
  // application starts logged out (an answer that comes later changes nothing).
  void setAnswerWaitSeconds(double seconds) { answerWaitSeconds_ = seconds; }
  // Prints the delegate's launch steps and activation checks as they run.
  void observe(KVAppDelegate& delegate);
  // Once the device has registered for the demo merchant's booking pushes, a customer sends a
  // new booking request `seconds` later (the stand-in adds it and sends the push).
  void sendBookingRequestAfterRegistration(double seconds);
  // Prints what came of the run, while the application still runs.
  void report();
  void stop();
  // Whether the demo holds its settings folder's instance lock (so main() takes none).
  bool holdsSettingsFolder() const { return instance_.held(); }
  // That lock, where the run's link listener says where it takes links.
  LinkHandoff::InstanceLock& instanceLock() { return instance_; }

  // Whether a demo run holds the folder "demo" inside `settingsDirectory`.
  static bool demoRuns(const std::filesystem::path& settingsDirectory);
  // `merchant-app LINK` with no instance in `settingsDirectory` while a demo runs there: the link
  // goes to that run. Whether it took the link, or why not.
  static foundation::Status handToRunningDemo(const std::filesystem::path& settingsDirectory, const std::string& link);
  static std::filesystem::path demoFolder(const std::filesystem::path& settingsDirectory);

 private:
  foundation::Status useRunningStandIn(AppOptions& options);
  void useDemoSettings(AppOptions& options);
  // Empties the demo's own settings folder but for its instance lock and its outbox.
  void emptyDemoFolder();

  std::unique_ptr<sandbox::Server> server_;
  // The demo data when the stand-in runs in a process of its own (where the demo user comes
  // from; the stand-in may serve other data), and their folder.
  foundation::Json standInData_;
  std::filesystem::path standInDataFolder_;
  std::optional<std::filesystem::path> temporarySettings_;
  // The demo's own folder and its instance lock, held for the run.
  std::optional<std::filesystem::path> demoSettings_;
  LinkHandoff::InstanceLock instance_;
  double answerWaitSeconds_ = 15.0;
  // Held while the run exists: work it scheduled on the run loop checks it first.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};
