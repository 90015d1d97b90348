/*
 * Keeps the process-wide application state and passes its changes on to windows, view controllers,
 * the delegate and notification observers. Changes of idiom, screen size or orientation store the
 * new value first, then walk the windows so that their controllers hear of the size before the
 * frame changes, and finally reposition the keyboard. Life-cycle calls set the state, tell the
 * delegate and then post the matching notification. URLs pass a scheme check and are recorded
 * before any opener sees them.
 */
#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// The windows take the screen's bounds; their screens are told of the new size first.
void resizeWindows(Application& app) {
  const Rect bounds = app.screenBounds();
  // Iterates over a copy, because the controllers called below may register windows, which would
  // invalidate iterators into the live list.
  for (auto& w : std::vector<std::shared_ptr<Window>>(app.windows())) {
    // A window already at this size is skipped, so its controllers hear nothing.
    if (w->bounds().size == bounds.size) continue;
    auto root = w->rootViewController();
    if (!root) {
      w->setFrame(bounds);
      continue;
    }
    // Every shown screen hears of the new size, as in a turn (containers pass it on to their
    // children and to what they present), and lays itself out for it.
    TransitionCoordinator coordinator(0);
    root->viewWillTransitionToSize(bounds.size, coordinator);
    w->setFrame(bounds);
    coordinator.run();
    // Popovers are placed again once the window has its new frame, along the whole chain of
    // presented controllers.
    for (auto vc = root; vc; vc = vc->presentedViewController()) {
      if (auto pop = std::dynamic_pointer_cast<PopoverPresentationController>(vc->presentationController())) {
        pop->reposition();
      }
    }
  }
  app.keyboard().reposition();
}

}  // namespace

Application::Application() : keyboard_(std::make_unique<Keyboard>()), keyFocus_(std::make_unique<KeyFocus>()) {}

Application& Application::shared() {
  // Built on first use; the language makes this initialisation happen once even if threads race to
  // it.
  static Application app;
  return app;
}

Keyboard& Application::keyboard() { return *keyboard_; }

KeyFocus& Application::keyFocus() { return *keyFocus_; }

// The orientation is kept: a phone in landscape that becomes a tablet gets windows of 1024 × 768.
// A scale set earlier through setScreenScale is overwritten with 2.
void Application::setIdiom(UserInterfaceIdiom idiom) {
  idiom_ = idiom;
  screenSize_ = idiom == UserInterfaceIdiom::Pad ? Size{768, 1024} : Size{375, 667};
  scale_ = 2;
  resizeWindows(*this);
}

// Both reasons to refuse are checked before anything changes, so a false answer leaves idiom and
// orientation as they were. `refused` may be null and is written only on refusal.
bool Application::switchIdiom(std::string* refused) {
  if (idiomSwitch_.refusal) {
    if (auto reason = idiomSwitch_.refusal()) {
      if (refused) *refused = *reason;
      return false;
    }
  }
  // What was typed and not sent stays with the screens it was typed in.
  if (auto window = keyWindow(); window && Window::holdsTypedText(*window)) {
    if (refused) *refused = "a field holds typed text";
    return false;
  }
  // The two branches order their steps differently so that the rotation runs while the idiom is
  // Pad in either direction. Leaving a tablet in landscape, the screen goes from 1024 × 768 to 768
  // × 1024 and then to 375 × 667.
  if (isPad()) {
    rotate(InterfaceOrientation::Portrait, 0);
    setIdiom(UserInterfaceIdiom::Phone);
  } else {
    setIdiom(UserInterfaceIdiom::Pad);
    rotate(InterfaceOrientation::LandscapeRight, 0);
  }
  // Comes last, so the new screens are built against the final size and orientation.
  if (idiomSwitch_.rebuild) idiomSwitch_.rebuild();
  return true;
}

void Application::setScreenSize(Size portrait) {
  screenSize_ = portrait;
  resizeWindows(*this);
}


Rect Application::screenBounds() const {
  const bool landscape = orientation_ == InterfaceOrientation::LandscapeLeft ||
                         orientation_ == InterfaceOrientation::LandscapeRight;
  // The stored size is the portrait one: 375 × 667 reads as 667 × 375 here. Unknown and upside
  // down count as portrait.
  if (landscape) return {0, 0, screenSize_.height, screenSize_.width};
  return {0, 0, screenSize_.width, screenSize_.height};
}

Rect Application::statusBarFrame() const {
  if (statusBarHidden_) return {};
  return {0, 0, screenBounds().width(), 20};
}

void Application::rotate(InterfaceOrientation orientation, double duration) {
  // Rotating to the current orientation does nothing, not even post the notifications.
  if (orientation == orientation_) return;
  const auto old = orientation_;
  // Set before the controllers are told, so screenBounds() already answers for the new orientation
  // during their callbacks; `old` survives for didRotate and the user info.
  orientation_ = orientation;
  const Rect bounds = screenBounds();
  for (auto& w : std::vector<std::shared_ptr<Window>>(windows_)) {
    if (auto root = w->rootViewController()) {
      root->willRotateToInterfaceOrientation(orientation, duration);
      TransitionCoordinator coordinator(duration);
      root->viewWillTransitionToSize(bounds.size, coordinator);
      w->setFrame(bounds);
      root->willAnimateRotationToInterfaceOrientation(orientation, duration);
      coordinator.run();
      root->didRotateFromInterfaceOrientation(old);
      for (auto vc = root; vc; vc = vc->presentedViewController()) {
        if (auto pop = std::dynamic_pointer_cast<PopoverPresentationController>(vc->presentationController())) {
          pop->reposition();
        }
      }
    } else {
      w->setFrame(bounds);
    }
  }
  keyboard_->reposition();
  foundation::UserInfo info;
  // From Portrait to LandscapeRight this holds 1, the enum value of the old orientation.
  info[kApplicationStatusBarOrientationUserInfoKey] = static_cast<int>(old);
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.post(kApplicationDidChangeStatusBarOrientationNotification, {}, info);
  center.post(kDeviceOrientationDidChangeNotification);
}

// The delegate's answer is only returned; activation follows even when it is false.
bool Application::launch(const std::map<std::string, std::string>& options) {
  bool ok = true;
  if (delegate_) ok = delegate_->didFinishLaunching(options);
  foundation::NotificationCenter::defaultCenter().post(kApplicationDidFinishLaunchingNotification);
  activate();
  return ok;
}

void Application::activate() {
  state_ = ApplicationState::Active;
  if (delegate_) delegate_->didBecomeActive();
  foundation::NotificationCenter::defaultCenter().post(kApplicationDidBecomeActiveNotification);
}

void Application::resignActive() {
  state_ = ApplicationState::Inactive;
  if (delegate_) delegate_->willResignActive();
  foundation::NotificationCenter::defaultCenter().post(kApplicationWillResignActiveNotification);
}

void Application::enterBackground() {
  // An active application resigns first, so the delegate hears willResignActive before
  // didEnterBackground; an inactive one is not told again.
  if (state_ == ApplicationState::Active) resignActive();
  state_ = ApplicationState::Background;
  if (delegate_) delegate_->didEnterBackground();
  foundation::NotificationCenter::defaultCenter().post(kApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
  // Passes through Inactive, so willEnterForeground runs before the application counts as active.
  state_ = ApplicationState::Inactive;
  if (delegate_) delegate_->willEnterForeground();
  foundation::NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification);
  activate();
}

void Application::terminate() {
  if (delegate_) delegate_->willTerminate();
  foundation::NotificationCenter::defaultCenter().post(kApplicationWillTerminateNotification);
}

void Application::registerWindow(const std::shared_ptr<Window>& w) {
  // A window is listed once, keeping its first position however often it is made key.
  if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) windows_.push_back(w);
}

namespace {

std::vector<std::function<void()>>& keyWindowObservers() {
  static std::vector<std::function<void()>> observers;
  return observers;
}

void tellKeyWindowChanged() {
  // Works on a copy, since an observer may add another; the newcomer first hears of the next
  // change.
  for (const auto& observer : std::vector<std::function<void()>>(keyWindowObservers())) observer();
}

}  // namespace

void Application::addKeyWindowObserver(std::function<void()> observer) {
  if (observer) keyWindowObservers().push_back(std::move(observer));
}

void Application::makeKey(const std::shared_ptr<Window>& w) {
  registerWindow(w);
  // Compared before the assignment; a key window that has since been destroyed locks to null, so a
  // live successor counts as a change.
  const bool changed = keyWindow_.lock() != w;
  keyWindow_ = w;
  if (changed) tellKeyWindowChanged();
}

void Application::sendResignFirstResponder() {
  if (auto r = firstResponder()) r->resignFirstResponder();
}

namespace {
std::string schemeOf(const std::string& url) {
  auto pos = url.find(':');
  if (pos == std::string::npos) return {};
  std::string s = url.substr(0, pos);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}
}  // namespace

bool Application::canOpenURL(const std::string& url) const {
  const auto scheme = schemeOf(url);
  if (scheme.empty()) return false;
  // A configured scheme wins over the built-in list, so "tel" can be switched off.
  auto it = canOpen_.find(scheme);
  if (it != canOpen_.end()) return it->second;
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel" ||
         scheme == "telprompt";
}

bool Application::openURL(const std::string& url) {
  if (!canOpenURL(url)) return false;
  // Recorded before the opener is asked, so the URL stays listed even if the opener fails.
  openedURLs_.push_back(url);
  if (systemOpener_) return systemOpener_(url);
  return true;
}

void Application::openURL(const std::string& url, OpenCompletion opened) {
  // Posts the answer to the main run loop, so `opened` never runs inside this call, even for an
  // immediate refusal.
  auto tell = [opened = std::move(opened)](bool taken) {
    if (opened) foundation::RunLoop::main().post([opened, taken] { opened(taken); });
  };
  if (!canOpenURL(url)) return tell(false);
  // The one-argument overload records the URL itself, which is why the push below serves only the
  // answering opener.
  if (!answeringOpener_) return tell(openURL(url));
  openedURLs_.push_back(url);
  answeringOpener_(url, tell);
}

void Application::setCanOpenScheme(const std::string& scheme, bool canOpen) {
  std::string s = scheme;
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  canOpen_[s] = canOpen;
}

// The handler is dropped and never called. Numbering starts at 1, keeping clear of
// kInvalidBackgroundTask, and reset() does not restart it.
unsigned long Application::beginBackgroundTask(std::function<void()>) { return nextTask_++; }
void Application::endBackgroundTask(unsigned long) {}

void Application::reset() {
  if (auto r = firstResponder()) r->resignFirstResponder();
  // Cleared even if the responder declined to resign.
  firstResponder_.reset();
  keyboard_->reset();
  keyFocus_->reset();
  for (auto& w : std::vector<std::shared_ptr<Window>>(windows_)) w->setRootViewController(nullptr);
  windows_.clear();
  const bool hadKeyWindow = keyWindow_.lock() != nullptr;
  keyWindow_.reset();
  // The fields are assigned directly rather than through setIdiom() or rotate(), so no controller
  // is told and no notification is posted.
  idiom_ = UserInterfaceIdiom::Phone;
  screenSize_ = {375, 667};
  scale_ = 2;
  orientation_ = InterfaceOrientation::Portrait;
  statusBarStyle_ = StatusBarStyle::Default;
  statusBarHidden_ = false;
  networkActivity_ = false;
  state_ = ApplicationState::Active;
  delegate_.reset();
  openedURLs_.clear();
  canOpen_.clear();
  systemOpener_ = {};
  answeringOpener_ = {};
  idiomSwitch_ = {};
  statusBarUpdates_ = 0;
  Animator::shared().reset();
  Appearance::shared().reset();
  // Placed last so that observers find the fresh state; their own list is left alone by the reset.
  if (hadKeyWindow) tellKeyWindowChanged();
}

}  // namespace ui
