#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Source/backend/KVGroundControlAPIClient.h"
#include "Source/shell/KVAppDelegate.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVTestingAppDelegate.h"
#include "app/AppOptions.h"
#include "app/DemoRun.h"
#include "metrics/KXTrackingFileUploader.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/TrustPolicy.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/ui/ApplicationMain.h"

namespace {

constexpr double kDemoRunSeconds = 3;

// A test build, or a process started as a test host, uses the testing delegate.
bool runsAsTestHost() {
#ifdef MC_TEST_HOST
  return true;
#else
  const char* value = std::getenv("MC_TEST_HOST");
  return value && *value && std::string(value) != "0";
#endif
}

std::string version() {
  const std::string fromBundle = foundation::Bundle::main().shortVersionString();
  return fromBundle.empty() ? MC_APP_VERSION : fromBundle;
}

std::string baseOf(const std::string& host) {
  return host.find("://") == std::string::npos ? "https://" + host : host;
}

// Applies the options that configure the process before the launch; false (with a message)
// when one cannot be used.
bool apply(const AppOptions& options) {
  if (options.settingsDirectory) foundation::UserDefaults::setSettingsDirectory(*options.settingsDirectory);
  if (options.idiom) ui::Application::shared().setIdiom(*options.idiom);
  if (options.caFile) {
    if (auto trusted = net::TrustPolicy::setAdditionalCAFile(*options.caFile); !trusted.ok()) {
      std::cerr << "merchant-app: the CA file cannot be used: " << trusted.error().message << "\n";
      return false;
    }
  }
  if (options.serverURL) {
    if (baseOf(*options.serverURL).rfind("https://", 0) != 0) {
      std::cerr << "merchant-app: the server override must be an https address\n";
      return false;
    }
    std::string url = baseOf(*options.serverURL);
    if (url.back() != '/') url += '/';
    KVConfigurationManager::sharedMananger().setServerURLOverride(url);
  }
  if (options.statusHost) KVGroundControlAPIClient::setStatusServiceHost(*options.statusHost);
  if (options.trackingHost) services::AnalyticsClient::shared().setCollectorURL(baseOf(*options.trackingHost) + "/collect");
  if (const auto upload = options.logHost ? options.logHost : options.trackingHost) {
    KXTrackingFileUploader::setUploadURL(baseOf(*upload) + "/tracky");
  }
  return true;
}

}  // namespace

// Fontconfig keeps its configuration caches for the life of the process (text measurement of
// the alerts); in sanitizer builds they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  foundation::RunLoop::main().adoptCurrentThreadAsMain();
  const std::string program = argc > 0 ? argv[0] : "merchant-app";
  std::string error;
  auto options = AppOptions::parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), error);
  if (!options) {
    std::cerr << "merchant-app: " << error << "\n" << AppOptions::usage(program);
    return 2;
  }
  if (options->help) {
    std::cout << AppOptions::usage(program);
    return 0;
  }
  if (options->version) {
    std::cout << "merchant-app " << version() << "\n";
    return 0;
  }
  // Without its information dictionary the application would run under another identity (the
  // process name), with other settings and secrets: the stored login would seem lost.
  if (const auto unusable = foundation::Bundle::main().infoDictionaryError()) {
    std::cerr << "merchant-app: the information dictionary cannot be read: " << *unusable << "\n";
    return 1;
  }

  // Without its resources the application has no settings file name, texts or images: say where
  // it looked instead of starting half-configured.
  if (!foundation::Bundle::main().infoValue("CFBundleIdentifier")) {
    std::cerr << "merchant-app: cannot find the application's resources (a folder holding a readable "
                 "Info.plist): looked at MC_RESOURCES, \"resources\" above the executable, "
                 "<prefix>/share/merchant-companion/resources and the build's source tree; set "
                 "MC_RESOURCES to that folder\n";
    return 1;
  }

  if (runsAsTestHost()) {
    ui::ApplicationMainOptions loop;
    loop.runSeconds = options->runSeconds;
    const int status = ui::ApplicationMain(std::make_shared<KVTestingAppDelegate>(), loop);
    foundation::UserDefaults::synchronizeAll();
    return status;
  }

  DemoRun demo;
  if (options->demo) {
    std::cout << "merchant-app " << version() << ": demo run" << std::endl;
    if (auto started = demo.start(*options); !started.ok()) {
      std::cerr << "merchant-app: the marketplace stand-in did not start: " << started.error().message << "\n";
      return 1;
    }
  }
  if (!apply(*options)) return 1;
  if (options->demo) demo.logIn();

  auto delegate = std::make_shared<KVAppDelegate>();
  ui::ApplicationMainOptions loop;
  if (options->demo) {
    demo.observe(*delegate);
    // The report needs the running application, so the demo stops the loop itself.
    const double seconds = options->runSeconds.value_or(kDemoRunSeconds);
    foundation::RunLoop::main().postAfter(seconds, [&demo] {
      demo.report();
      foundation::RunLoop::main().stop();
    });
  } else {
    loop.runSeconds = options->runSeconds;
  }
  std::cout << "merchant-app " << version() << ": started headless; no screens yet" << std::endl;
  const int status = ui::ApplicationMain(delegate, loop);
  // Settings changed in the last second reach the disk before the process ends.
  foundation::UserDefaults::synchronizeAll();
  demo.stop();
  std::cout << "merchant-app: finished" << std::endl;
  return status;
}
