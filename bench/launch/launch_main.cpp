// Launch to the restored login, as a whole process, beside a hello-world linked with the same
// libraries (the same executable in its "hello" mode).
//
//   bench_launch prepare <settings folder>   stores a login for the automatic login
//   bench_launch launch <settings folder>    launches the application (its screens registered
//                                            as merchant-app registers them) and ends the
//                                            process once the stored login is restored (exit
//                                            status 0) or not (3) and the first screen that
//                                            follows is laid out: process start to first screen
//   bench_launch quit <settings folder>      the same, then quits as the application does
//                                            (settings saved, queued work done, the process
//                                            ended without destroying its statics)
//   bench_launch pixels <settings folder>    the launch in a window (DISPLAY, MC_WINDOW_SCALE), up to
//                                            the end of presenting the first frame that follows
//                                            the restored login: process start to first pixels
//   bench_launch hello                       prints a line and ends
//   bench_launch hello-pixels                a window of the platform with one empty screen, up to
//                                            the end of presenting its first frame
// The caches and the data folder of the application go below the settings folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <iostream>
#include <memory>
#include <string>

#include "Source/account/MTAccountModules.h"
#include "Source/backend/KVGroundControlAPIClient.h"
#include "Source/shell/KVAppDelegate.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "app/FeatureScreens.h"
#include "metrics/KXTrackingFileUploader.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/ProcessEnd.h"
#include "platform/foundation/ProgramCode.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"

namespace {

int prepare() {
  KVBasicStore::setNilString(std::string("bench-user-1"), kUserIdStoreKey);
  KVBasicStore::setInKeyChainNilString(foundation::Secret("owner@bluedoor.example"), kUserNameStoreKey);
  KVBasicStore::setInKeyChainNilString(foundation::Secret("bench-password"), kUserPasswordStoreKey);
  KVBasicStore::setInKeyChainNilString(foundation::Secret("bench-token"), kUserTokenStoreKey);
  KVBasicStore::setNilString(std::string("US"), kCountryStoreKey);
  KVBasicStore::setNilString(std::string("blue-door"), kMerchantIdStoreKey);
  KVBasicStore::setNilString(std::string("6b0c9b1e-4c3f-4b8a-9d61-2f7c1e0a9b11"), kMerchantUUIDStoreKey);
  KVBasicStore::setNilString(std::string("Blue Door"), kMerchantNameStoreKey);
  KVBasicStore::setNilNumber(1, kUserAccessLevel);
  return foundation::UserDefaults::standard().synchronize().ok() ? 0 : 1;
}

// Nothing leaves the machine: the back ends, the status service, the analytics collector and the
// record upload all point at a closed loopback port, so their requests fail at once, without a
// name look-up.
void keepRequestsLocal() {
  KVConfigurationManager::sharedMananger().setServerURLOverride("https://127.0.0.1:9/");
  KVGroundControlAPIClient::setStatusServiceHost("127.0.0.1:9");
  services::AnalyticsClient::shared().setCollectorURL("https://127.0.0.1:9/collect");
  KXTrackingFileUploader::setUploadURL("https://127.0.0.1:9/tracky");
}

// Opens the window host, or says why not.
std::unique_ptr<ui::WindowHost> openWindow() {
  auto opened = ui::WindowHost::open();
  if (!opened.ok()) {
    std::cerr << "bench_launch: no window: " << opened.error().message << "\n";
    return nullptr;
  }
  auto host = std::move(opened.value());
  host->useIdiomOrientation();
  return host;
}

// The same libraries to first pixels: one window with an empty screen.
int helloPixels() {
  auto host = openWindow();
  if (!host) return 1;
  class Empty : public ui::ApplicationDelegate {
   public:
    bool didFinishLaunching(const std::map<std::string, std::string>&) override {
      window_ = ui::Window::create();
      auto screen = std::make_shared<ui::ViewController>();
      screen->view()->setBackgroundColor(ui::Color::white());
      window_->setRootViewController(screen);
      window_->makeKeyAndVisible();
      return true;
    }
    std::shared_ptr<ui::Window> window() const override { return window_; }

   private:
    std::shared_ptr<ui::Window> window_;
  };
  ui::ApplicationMainOptions options;
  options.afterEachPass = [&] {
    host->pass();
    if (host->framesPresented() > 0) {
      std::fflush(nullptr);
      std::_Exit(0);
    }
  };
  options.runSeconds = 10;
  ui::ApplicationMain(std::make_shared<Empty>(), options);
  return 3;
}

int launch(bool quit, bool pixels = false) {
  // As merchant-app prepares its launch: the text engine made on a thread of its own while the
  // screens are registered and the delegate launches, the program's code mapped at once.
  const ui::LaunchPreparation preparation;
  foundation::mapProgramCode();
  keepRequestsLocal();
  MTAccountModules::registerModules();
  registerFeatureScreens();
  auto delegate = std::make_shared<KVAppDelegate>();
  std::optional<bool> restored;
  std::unique_ptr<ui::WindowHost> host;
  if (pixels && !(host = openWindow())) return 1;
  // Checked after every pass of the loop, once its windows are laid out: ends at the first pass
  // that follows the automatic login (whose first screen that pass laid out) or, in a window, at
  // the first pass after it that presented a frame.
  std::uint64_t framesAtLogin = 0;
  ui::ApplicationMainOptions options;
  options.afterEachPass = [&] {
    if (host) {
      host->pass();
      if (restored && host->framesPresented() > framesAtLogin) {
        std::fflush(nullptr);
        std::_Exit(*restored ? 0 : 3);
      }
    }
    auto* router = dynamic_cast<MTFeatureRouter*>(&MTFeatureRouterProtocol::sharedRouter());
    if (restored || !router || !router->automaticLoginResult()) return;
    restored = router->automaticLoginResult();
    if (host) {
      // This pass drew what was there before the login's screen was laid out: the next frame is
      // the screen's.
      framesAtLogin = host->framesPresented();
      return;
    }
    if (!quit) {
      std::fflush(nullptr);
      std::_Exit(*restored ? 0 : 3);
    }
    foundation::RunLoop::main().stop();
  };
  options.runSeconds = 10;
  ui::ApplicationMain(delegate, options);
  foundation::UserDefaults::synchronizeAll();
  return restored.value_or(false) ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "hello") {
    std::puts("hello");
    return 0;
  }
  if (mode == "hello-pixels") {
    foundation::RunLoop::main().adoptCurrentThreadAsMain();
    foundation::endProcess(helloPixels());
  }
  if ((mode != "prepare" && mode != "launch" && mode != "quit" && mode != "pixels") || argc < 3) {
    std::cerr << "usage: bench_launch hello | hello-pixels | prepare <settings folder> | launch <settings folder> | "
                 "pixels <settings folder> | quit <settings folder>\n";
    return 2;
  }
  // The caches (record files waiting for their upload) and the data folder go below the settings
  // folder too: what other programs left in the user's folders must not change the figures.
  const std::filesystem::path folder(argv[2]);
  ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  foundation::RunLoop::main().adoptCurrentThreadAsMain();
  foundation::UserDefaults::setSettingsDirectory(folder);
  if (mode == "prepare") return prepare();
  foundation::endProcess(launch(mode == "quit", mode == "pixels"));
}
