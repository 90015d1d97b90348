#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class KeyFocus;
class Keyboard;
class Responder;
class Window;

enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };
// 0 unknown, 1 portrait, 2 upside down, 3 landscape right, 4 landscape left.
enum class InterfaceOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2,
                                  LandscapeRight = 3, LandscapeLeft = 4 };
enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };
enum class StatusBarStyle { Default = 0, LightContent = 1, DarkContent = 3 };

// Masks of supported orientations: 2 portrait, 18 portrait + landscape left... 30 all.
namespace OrientationMask {
inline constexpr unsigned Portrait = 1 << 1;
inline constexpr unsigned PortraitUpsideDown = 1 << 2;
inline constexpr unsigned LandscapeRight = 1 << 3;
inline constexpr unsigned LandscapeLeft = 1 << 4;
inline constexpr unsigned Landscape = LandscapeLeft | LandscapeRight;
inline constexpr unsigned All = Portrait | PortraitUpsideDown | Landscape;
inline constexpr unsigned AllButUpsideDown = Portrait | Landscape;
}  // namespace OrientationMask

// Notification names the platform posts (foundation::NotificationCenter::defaultCenter()).
inline constexpr const char* kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* kApplicationDidChangeStatusBarOrientationNotification = "UIApplicationDidChangeStatusBarOrientationNotification";
inline constexpr const char* kDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";
// User info of the status-bar orientation change: the old orientation as an int.
inline constexpr const char* kApplicationStatusBarOrientationUserInfoKey = "UIApplicationStatusBarOrientationUserInfoKey";

// The application's delegate: the events the platform drives, in its usual order.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool didFinishLaunching(const std::map<std::string, std::string>& options) { (void)options; return true; }
  virtual void willResignActive() {}
  virtual void didEnterBackground() {}
  virtual void willEnterForeground() {}
  virtual void didBecomeActive() {}
  virtual void willTerminate() {}
  virtual bool openURL(const std::string& url) { (void)url; return false; }
  virtual std::shared_ptr<Window> window() const { return nullptr; }
};

// The application: idiom, screen, orientation, state, windows, the first responder, the
// keyboard, and the URLs it was asked to open. One per process; tests reset() it.
class Application {
 public:
  static Application& shared();

  // --- device and screen (tests choose the idiom)
  UserInterfaceIdiom idiom() const { return idiom_; }
  // Also sets the screen to the idiom's size (375 × 667 phone, 768 × 1024 tablet, scale 2).
  void setIdiom(UserInterfaceIdiom idiom);
  bool isPad() const { return idiom_ == UserInterfaceIdiom::Pad; }
  // The screen's bounds in the current orientation (landscape swaps the sides).
  Rect screenBounds() const;
  // The desktop's switch to the other idiom (F2): the phone upright, the tablet on its side.
  // The application that shows screens answers whether it can build the other idiom's now (the
  // reason when not: the idiom stays) and builds them once the screen has its new size; a field
  // of the key window holding typed text keeps the idiom too. False when the idiom stays.
  struct IdiomSwitch {
    std::function<std::optional<std::string>()> refusal;
    std::function<void()> rebuild;
  };
  void setIdiomSwitch(IdiomSwitch handlers) { idiomSwitch_ = std::move(handlers); }
  bool switchIdiom(std::string* refused = nullptr);
  Size portraitScreenSize() const { return screenSize_; }
  void setScreenSize(Size portrait);
  double screenScale() const { return scale_; }
  void setScreenScale(double scale) { scale_ = scale; }

  // --- orientation and status bar
  InterfaceOrientation statusBarOrientation() const { return orientation_; }
  // Rotates: resizes the windows, tells their controllers, posts the orientation notifications.
  void rotate(InterfaceOrientation orientation, double duration = 0.4);
  InterfaceOrientation deviceOrientation() const { return orientation_; }
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(StatusBarStyle style) { statusBarStyle_ = style; }
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
  Rect statusBarFrame() const;
  bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
  void setNetworkActivityIndicatorVisible(bool v) { networkActivity_ = v; }

  // --- state and life-cycle events (tests and the runner inject them)
  ApplicationState applicationState() const { return state_; }
  void setApplicationState(ApplicationState s) { state_ = s; }
  std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ApplicationDelegate> d) { delegate_ = std::move(d); }
  bool launch(const std::map<std::string, std::string>& options = {});
  void activate();
  void resignActive();
  void enterBackground();
  void enterForeground();
  void terminate();

  // --- windows
  const std::vector<std::shared_ptr<Window>>& windows() const { return windows_; }
  std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
  // Runs whenever the key window changes (another window made key, none left after a reset):
  // what stands on the key window looks again then. Observers stay for the life of the process.
  static void addKeyWindowObserver(std::function<void()> observer);

  // --- first responder and keyboard
  std::shared_ptr<Responder> firstResponder() const { return firstResponder_.lock(); }
  Keyboard& keyboard();
  // The desktop keyboard's focus (Tab, arrows, Return, Escape).
  KeyFocus& keyFocus();
  // Asks the first responder to resign.
  void sendResignFirstResponder();

  // --- opening URLs (recorded; what can be opened is configured per scheme)
  bool openURL(const std::string& url);
  bool canOpenURL(const std::string& url) const;
  void setCanOpenScheme(const std::string& scheme, bool canOpen);
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }
  // Where an opened URL goes beyond the record (the desktop's opener in the running application).
  void setSystemOpener(std::function<bool(const std::string&)> opener) { systemOpener_ = std::move(opener); }
  // The same, and `opened` learns, once and on the main queue (never inside the call), whether
  // the link was taken: false when it cannot be opened or the desktop's opener failed.
  using OpenCompletion = std::function<void(bool opened)>;
  void openURL(const std::string& url, OpenCompletion opened);
  // The opener that answers whether it took the link (it must answer once, on the main queue);
  // without one, the plain opener's answer is told.
  void setAnsweringSystemOpener(std::function<void(const std::string&, OpenCompletion)> opener) {
    answeringOpener_ = std::move(opener);
  }

  // --- background tasks (a handle and nothing more)
  static constexpr unsigned long kInvalidBackgroundTask = 0;
  unsigned long beginBackgroundTask(std::function<void()> expiration);
  void endBackgroundTask(unsigned long identifier);

  // --- status-bar appearance requests (recorded)
  int statusBarAppearanceUpdates() const { return statusBarUpdates_; }
  void noteStatusBarAppearanceUpdate() { ++statusBarUpdates_; }

  // Back to a fresh phone in portrait, no windows, nothing recorded (between tests).
  void reset();

 private:
  friend class Window;
  friend class Responder;
  Application();
  void registerWindow(const std::shared_ptr<Window>& w);
  void makeKey(const std::shared_ptr<Window>& w);
  void setFirstResponder(const std::shared_ptr<Responder>& r) { firstResponder_ = r; }

  UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
  Size screenSize_{375, 667};
  double scale_ = 2;
  InterfaceOrientation orientation_ = InterfaceOrientation::Portrait;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
  bool statusBarHidden_ = false;
  bool networkActivity_ = false;
  ApplicationState state_ = ApplicationState::Active;
  std::shared_ptr<ApplicationDelegate> delegate_;
  std::vector<std::shared_ptr<Window>> windows_;
  std::weak_ptr<Window> keyWindow_;
  std::weak_ptr<Responder> firstResponder_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<KeyFocus> keyFocus_;
  std::vector<std::string> openedURLs_;
  std::map<std::string, bool> canOpen_;
  std::function<bool(const std::string&)> systemOpener_;
  std::function<void(const std::string&, OpenCompletion)> answeringOpener_;
  IdiomSwitch idiomSwitch_;
  unsigned long nextTask_ = 1;
  int statusBarUpdates_ = 0;
};

}  // namespace ui
