#include <cstdlib>
#include <iostream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/account/Help/KVFAQWebViewControllerBuilder.h"
#include "Source/account/MTAccountModules.h"
#include "Source/backend/KVGroundControlAPIClient.h"
#include "Source/shell/KVAppDelegate.h"
#include "Source/shell/MTNotificationManager.h"
#if defined(MC_DEVELOPER_TOOLS)
#include "Source/account/Developer/MTModuleSelectorPresenter.h"
#endif
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Storyboard.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVTestingAppDelegate.h"
#include "Source/shell/router/LinkHandoff.h"
#include "app/AppOptions.h"
#include "app/DemoRun.h"
#include "app/FeatureScreens.h"
#include "app/ScreenRest.h"
#include "metrics/KXMetrics.h"
#include "metrics/KXTrackingFileUploader.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ProcessEnd.h"
#include "platform/foundation/ProgramCode.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/TrustPolicy.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/services/DesktopNotifier.h"
#include "platform/services/DesktopOpener.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/services/MailComposer.h"
#include "platform/services/PushService.h"
#include "platform/ui/Application.h"
#include "metrics/KXTrackingShutdown.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"
#include "scanner/KXScannerController.h"
#include "scanner/capture/KXImageSequenceDevice.h"

namespace {

constexpr double kDemoRunSeconds = 3;
constexpr double kScreenshotSeconds = 1;
// The longest a screenshot waits, past the time given, for answers and animations to end: what
// a loaded 2-CPU machine may take for a ring that fills in 200 drawn steps (2 s on a quiet one).
constexpr double kScreenshotSettleSeconds = 60;
// Closing the window ends the process within a second: the uploads the close starts go on while
// the window goes and the quit proceeds, for this long at most; what is not sent by then stays
// archived for the next start.
constexpr double kQuitWaitSeconds = 0.8;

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

// Developer builds: the module launcher has no control of its own in the application (as a
// storyboard picked at launch it was a developer's start point), so it opens over the dashboard.
bool openModuleLauncherWhenReady() {
#if defined(MC_DEVELOPER_TOOLS)
  static foundation::ObserverToken token;
  auto& center = foundation::NotificationCenter::defaultCenter();
  token = center.addObserver(MTDashboardReadyNotification, [](const foundation::Notification&) {
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    auto window = ui::Application::shared().keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    if (!top) return;
    auto launcher = ui::Storyboard::named(MTModuleSelectorPresenter::kStoryboard)->instantiateInitialViewController();
    if (launcher) top->present(launcher, true);
  });
  return true;
#else
  std::cerr << "merchant-app: --module-launcher needs a developer build (Debug or MC_AUTOMATION_PRESET)" << std::endl;
  return false;
#endif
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
    // An https address: checked when the options were read.
    std::string url = *options.serverURL;
    if (url.back() != '/') url += '/';
    KVConfigurationManager::sharedMananger().setServerURLOverride(url);
    // The marketplace's push service sits with the server it stands in for; without one,
    // registration answers "not supported".
    services::PushService::shared().setPushHost(url);
  }
  if (options.cameraImages) {
    if (auto cameras = KXImageSequenceDevice::useFolderAsCameras(*options.cameraImages); !cameras.ok()) {
      std::cerr << "merchant-app: " << cameras.error().message << "\n";
      return false;
    }
  }
  // The camera may be used when it can be opened.
  KXCaptureDevice::answerCameraPermissionFromDevice();
  if (options.statusHost) KVGroundControlAPIClient::setStatusServiceHost(*options.statusHost);
  if (options.webHost) {
    KVFAQWebViewControllerBuilder::setWebHost(*options.webHost);
    // Links of the merchant web site given here open too, besides the defaults file's.
    KVConfigurationManager::sharedMananger().setWebHostOverride(*options.webHost);
  }
  if (options.trackingHost) services::AnalyticsClient::shared().setCollectorURL(baseOf(*options.trackingHost) + "/collect");
  if (const auto upload = options.logHost ? options.logHost : options.trackingHost) {
    KXTrackingFileUploader::setUploadURL(baseOf(*upload) + "/tracky");
  }
  return true;
}

// What the key window shows: read back from its desktop window, or rendered headless.
bool writeScreenshot(const std::string& path, ui::WindowHost* host, std::optional<double> scale) {
  auto window = ui::Application::shared().keyWindow();
  if (!window) {
    std::cerr << "merchant-app: no window to take a screenshot of\n";
    return false;
  }
  auto image = host && !scale ? host->capture(*window) : ui::Renderer::render(*window, scale.value_or(0));
  if (!image || !image->writePNG(path)) {
    std::cerr << "merchant-app: the screenshot could not be written to " << path << "\n";
    return false;
  }
  std::cout << "merchant-app: screenshot written to " << path << std::endl;
  return true;
}

// A start that could not pass its link on says why on its standard error and, since it may have
// been started by the desktop with nobody reading that, in a desktop notification too.
void tellLinkNotOpened(const std::string& why) {
  std::cerr << "merchant-app: the link was not opened: " << why << "; this one ends" << std::endl;
  if (auto notifier = services::DesktopNotifier::open("Merchant")) {
    notifier->show("The link was not opened", "Merchant: " + why + ".", [] {});
  }
}

}  // namespace

// Fontconfig keeps its configuration caches for the life of the process (text measurement of
// the alerts), and the D-Bus library the window's input methods use keeps its connection data;
// in sanitizer builds they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

namespace {

int run(int argc, char** argv) {
  foundation::RunLoop::main().adoptCurrentThreadAsMain();
  const std::string program = argc > 0 ? argv[0] : "merchant-app";
  std::string error;
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto options = AppOptions::parse(arguments, error);
  if (!options) {
    std::cerr << AppOptions::misuse(error);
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
  const auto link = options->link;  // `merchant-app LINK`
  // The text engine is made on a thread of its own while the screens are registered and the
  // delegate launches; without a window, from here (the launch's first text waited for it), with
  // one, once the window is open (made beside the window's opening, it slowed that).
  std::optional<ui::LaunchPreparation> preparation;
  if (options->headless) preparation.emplace();
  // Without its information dictionary the application would run under another identity (the
  // process name), with other settings and secrets: the stored login would seem lost.
  if (const auto unusable = foundation::Bundle::main().infoDictionaryError()) {
    std::cerr << "merchant-app: the information dictionary cannot be read: " << *unusable << "\n";
    return 1;
  }
  // The launch runs through much of the code: mapped at once, it is not faulted in page by page.
  foundation::mapProgramCode();

  // Without its resources the application has no settings file name, texts or images: say where
  // it looked instead of starting half-configured.
  if (!foundation::Bundle::main().infoValue("CFBundleIdentifier")) {
    // MC_RESOURCES, when set, is the only place looked at.
    if (const char* named = std::getenv("MC_RESOURCES"); named && *named) {
      std::cerr << "merchant-app: cannot find the application's resources: MC_RESOURCES names " << named
                << ", which holds no readable Info.plist; set it to the resources folder, or unset it to "
                   "look above the executable, under the install prefix and in the build's source tree\n";
    } else {
      std::cerr << "merchant-app: cannot find the application's resources (a folder holding a readable "
                   "Info.plist): looked at \"resources\" above the executable, "
                   "<prefix>/share/merchant-companion/resources and the build's source tree; set "
                   "MC_RESOURCES to that folder\n";
    }
    return 1;
  }

  // The window, unless told to run headless; without a display, headless with one line saying so.
  std::unique_ptr<ui::WindowHost> host;
  const auto openWindow = [&] {
    if (options->headless) return;
    if (!ui::WindowHost::displayAvailable()) {
      std::cout << "merchant-app: no display available; running headless" << std::endl;
    } else if (auto opened = ui::WindowHost::open(); !opened.ok()) {
      std::cout << "merchant-app: " << opened.error().message << "; running headless" << std::endl;
    } else {
      host = std::move(opened.value());
    }
  };

  if (runsAsTestHost()) {
    openWindow();
    ui::ApplicationMainOptions loop;
    loop.runSeconds = options->runSeconds;
    if (host) loop.afterEachPass = [&host] { host->pass(); };
    const int status = ui::ApplicationMain(std::make_shared<KVTestingAppDelegate>(), loop);
    foundation::UserDefaults::synchronizeAll();
    return status;
  }

  // The clock first: the demo's stand-in and every date shown count from it.
  if (options->clockStart) {
    foundation::RunLoop::main().startSystemClockAt(static_cast<double>(*options->clockStart) - foundation::kReferenceDateOffset);
  }
  // A CA file that cannot be used is an error whatever else runs (the demo's own stand-in brings
  // its own, but a file named and missing is a mistake worth hearing of).
  if (options->caFile) {
    if (auto trusted = net::TrustPolicy::setAdditionalCAFile(*options->caFile); !trusted.ok()) {
      std::cerr << "merchant-app: the CA file cannot be used: " << trusted.error().message << "\n";
      return 1;
    }
  }
  DemoRun demo;
  if (options->demo) {
    std::cout << "merchant-app " << version() << ": demo run" << std::endl;
    if (auto started = demo.start(*options); !started.ok()) {
      std::cerr << "merchant-app: " << started.error().message << "\n";
      return 1;
    }
  }
  if (!apply(*options)) return 1;
  // Links and mail leave for the desktop's own programs, never through a shell.
  ui::Application::shared().setSystemOpener([](const std::string& url) { return services::DesktopOpener::open(url); });
  ui::Application::shared().setAnsweringSystemOpener(
      [](const std::string& url, ui::Application::OpenCompletion opened) { services::DesktopOpener::open(url, std::move(opened)); });
  services::MailComposer::shared().setDesktopHandoff(
      [](const std::string& url, services::MailComposer::HandoffEnded ended) { services::DesktopOpener::open(url, std::move(ended)); });
  // One instance per settings folder: a later one hands its link to the running one and ends.
  const auto settings = foundation::UserDefaults::settingsDirectory();
  const auto socket = LinkHandoff::socketPath(settings);
  // A demo run holds its own folder's lock already.
  LinkHandoff::InstanceLock instance;
  if (!demo.holdsSettingsFolder()) {
    instance = LinkHandoff::claimInstance(settings);
    if (!instance.held()) {
      if (!instance.heldElsewhere()) {
        std::cerr << "merchant-app: the settings folder " << settings << " cannot be used (" << instance.failure() << ")"
                  << std::endl;
        return 1;
      }
      if (!link) {
        std::cerr << "merchant-app: another instance runs with the settings folder " << settings << "; this one ends"
                  << std::endl;
        return 1;
      }
      // Found through the running instance's lock file, whatever this start's environment.
      const auto handed = LinkHandoff::handToInstanceOf(settings, *link);
      if (handed.ok()) {
        std::cout << "merchant-app: the link went to the running instance" << std::endl;
        return 0;
      }
      tellLinkNotOpened("another instance runs with the settings folder " + settings.string() +
                        " but did not take the link: " + handed.error().message);
      return 1;
    }
    // No instance of its own runs here, but a demo run (tools/run-app.sh) may: the link is meant
    // for the window on screen, and a start that cannot hand it there ends, as with any instance.
    // This start is no instance of the folder while it waits on the demo: later starts piled up
    // meanwhile must find the demo too, not this one waiting.
    if (link && !options->demo && DemoRun::demoRuns(settings)) {
      instance = LinkHandoff::InstanceLock();
      const auto handed = DemoRun::handToRunningDemo(settings, *link);
      if (handed.ok()) {
        std::cout << "merchant-app: the link went to the running demo (settings folder "
                  << DemoRun::demoFolder(settings).string() << ")" << std::endl;
        return 0;
      }
      tellLinkNotOpened("the demo runs with the settings folder " + DemoRun::demoFolder(settings).string() +
                        " but did not take the link: " + handed.error().message);
      return 1;
    }
  }
  openWindow();
  if (host) host->useIdiomOrientation();
  // With a window, notifications also go to the desktop's notification service when it has one.
  if (host && services::LocalNotificationCenter::shared().enableDesktopNotifications("Merchant")) {
    std::cout << "merchant-app: desktop notifications on" << std::endl;
  }
  if (!preparation) preparation.emplace();
  // The account screens the router and the login open by name.
  MTAccountModules::registerModules();
  // A start at the login screen leaves a login stored by an earlier run for a later start: the
  // automatic login reads none of it, and only a login made in this run replaces it.
  if (options->signedOut) KVConfigurationManager::sharedMananger().setStoredLoginSetAside(true);
  if (options->demo) {
    if (options->signedOut) {
      demo.startSignedOut();
    } else {
      demo.logIn();
    }
  }

  registerFeatureScreens();
  auto delegate = std::make_shared<KVAppDelegate>();
  LinkHandoff handoff;
  handoff.listen(socket, [delegate](const std::string& handed) { LinkHandoff::openLink(*delegate, handed); });
  // Where a later start finds it, whatever that start's environment.
  handoff.announce(demo.holdsSettingsFolder() ? demo.instanceLock() : instance);
  if (link) foundation::RunLoop::main().post([delegate, opened = *link] { LinkHandoff::openLink(*delegate, opened); });
  ui::ApplicationMainOptions loop;
  if (options->demo) demo.observe(*delegate);
  if (options->moduleLauncher && !openModuleLauncherWhenReady()) return 2;
  // In the window, a customer of the demo merchant sends a booking request a little after start
  // (not in headless runs, whose screenshots it would cover).
  if (options->demo && host) demo.sendBookingRequestAfterRegistration(8);
  int status = 0;
  bool uploadsUnfinished = false;
  // What ends the run: the time given (a screenshot first), a headless demo's 3 seconds, or the
  // window closing.
  std::optional<double> seconds = options->runSeconds;
  if (!seconds && options->screenshot) seconds = kScreenshotSeconds;
  if (!seconds && options->demo && !host) seconds = kDemoRunSeconds;
  auto writeAndStop = [&] {
    if (options->screenshot && !writeScreenshot(*options->screenshot, host.get(), options->screenshotScale)) status = 1;
    if (options->demo) demo.report();
    foundation::RunLoop::main().stop();
  };
  std::unique_ptr<UIStepRunner> steps;
  // A screenshot shows the screen at rest: on a busy machine an answer or an animation may still
  // be on its way when the time given is up, so it waits for them too, bounded; and for a pop-up
  // that came late and that the steps dismiss.
  auto finish = [&] {
    if (!options->screenshot) return writeAndStop();
    whenScreenAtRest(
        kScreenshotSettleSeconds,
        [&](bool atRest) {
          if (!atRest) {
            // Said, so that a picture that differs from another is not taken for a drawing fault.
            std::cout << "merchant-app: the screen was not at rest after " << kScreenshotSettleSeconds
                      << " s more (an answer, an animation or a pop-up still under way); the screenshot shows it as it is"
                      << std::endl;
          }
          writeAndStop();
        },
        [&steps] { return !steps || !steps->showsPopUpToDismiss(); });
  };
  // Steps first; the time given counts from the last one.
  if (!options->steps.empty()) {
    if (!seconds) seconds = kScreenshotSeconds;
    steps = std::make_unique<UIStepRunner>(options->steps);
    steps->start([&, seconds](bool ok, const std::string& failure) {
      if (ok) {
        foundation::RunLoop::main().postAfter(*seconds, finish);
        return;
      }
      std::cerr << "merchant-app: " << failure << std::endl;
      // What the screen showed when the step could not be done.
      if (options->screenshot) writeScreenshot(*options->screenshot, host.get(), options->screenshotScale);
      status = 3;
      if (options->demo) demo.report();
      foundation::RunLoop::main().stop();
    });
  } else if (seconds) {
    foundation::RunLoop::main().postAfter(*seconds, finish);
  }
  if (host) {
    host->setCloseHandler([&] {
      // As when the phone application goes to the background: the tracking file is rolled and
      // its upload starts. The window goes at once (after this pass), then the quit waits,
      // bounded, for what is still being sent.
      if (ui::Application::shared().applicationState() != ui::ApplicationState::Background) {
        ui::Application::shared().enterBackground();
      }
      foundation::RunLoop::main().post([&] {
        if (!host) return;  // closed twice
        host.reset();
        if (!KXTrackingShutdown::finishPendingUploads(kQuitWaitSeconds)) {
          uploadsUnfinished = true;
          std::cout << "merchant-app: the tracking upload did not finish; its files stay for the next start" << std::endl;
        }
        if (options->demo) demo.report();
        foundation::RunLoop::main().stop();
      });
    });
    loop.afterEachPass = [&host] {
      if (host) host->pass();
    };
    std::cout << "merchant-app " << version() << ": window open" << std::endl;
  } else {
    std::cout << "merchant-app " << version() << ": started headless; no screens yet" << std::endl;
  }
  ui::ApplicationMain(delegate, loop);
  // The push stream and the desktop's notifications end before the statics they use.
  services::PushService::shared().stop();
  services::LocalNotificationCenter::shared().reset();
  // No camera frame is decoded while the process ends.
  KXScannerController::shutDownAll();
  host.reset();
  // Records still pending are written before the statics they use are gone.
  KXMetrics::shutDown();
  // Settings changed in the last second reach the disk before the process ends.
  foundation::UserDefaults::synchronizeAll();
  demo.stop();
  std::cout << "merchant-app: finished" << std::endl;
  // An upload still on its way would go on during the statics' destruction (its thread in the
  // TLS library, its answer posted to the run loop): end without it. Its file was not deleted,
  // so it is sent at the next start.
  if (uploadsUnfinished) std::_Exit(status);
  return status;
}

}  // namespace

// Everything the run made is gone by its return (the window, the link socket, the text engine's
// thread); what stays is memory and the libraries' state, left to the system.
int main(int argc, char** argv) { foundation::endProcess(run(argc, argv)); }
