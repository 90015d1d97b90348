#include "Source/uikit/InAppNotification.h"

#include <algorithm>
#include <array>
#include <deque>
#include <utility>

#include "Source/uikit/Alert.h"
#include "Source/uikit/PopUpCover.h"
#include "Source/shell/MTNoticeBusiness.h"
#include "Source/shell/MTNotificationManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PresentationEvents.h"

InAppNotification::InAppNotification() : window_(ui::Application::shared().keyWindow()) {}

std::shared_ptr<ui::Window> InAppNotification::currentWindow() {
  // Made at launch, possibly before the window: the key window is taken when first needed.
  auto window = window_.lock();
  if (!window) {
    window = ui::Application::shared().keyWindow();
    window_ = window;
  }
  return window;
}

double InAppNotification::width() {
  if (!width_) {
    if (ui::Application::shared().isPad()) {
      width_ = kPadWidth;
    } else if (auto window = currentWindow()) {
      width_ = window->frame().size.width;
    } else {
      // No key window yet: the screen's width, which is what a window would have.
      width_ = ui::Application::shared().screenBounds().size.width;
    }
  }
  return *width_;
}

void InAppNotification::setupNotificationWithTitle(const std::string& title, const std::string& imageName,
                                                   Block actionBlock, Block dismissBlock) {
  const double W = width();
  auto window = currentWindow();
  const double windowWidth = window ? window->frame().size.width : W;
  const ui::Rect frame{(windowWidth - W) / 2, 0, W, kHeight};
  notificationView_ = NotificationView::create(frame, title, imageName, weak_from_this());
  actionBlock_ = std::move(actionBlock);
  dismissBlock_ = std::move(dismissBlock);
  shownBlock_ = nullptr;
  goneBlock_ = nullptr;
}

bool InAppNotification::isCovered() const {
  return Alert::isAlertOrPopupShown() || PopUpCover::isOpen() || (coverCheck_ && coverCheck_());
}

namespace {

// The banners' turns: the one on screen, then those held, in the order they were asked for.
struct BannerLine {
  std::weak_ptr<InAppNotification> onScreen;
  std::deque<std::weak_ptr<InAppNotification>> waiting;
};

BannerLine& bannerLine() {
  static BannerLine line;
  return line;
}

// The bottom of the navigation bar drawn at the top of the window's own screens, 0 without one.
double barBottomIn(const ui::Window& window, const std::shared_ptr<ui::View>& view) {
  if (view->isHidden() || view->alpha() <= 0.01) return 0;
  if (std::dynamic_pointer_cast<ui::NavigationBar>(view)) {
    const ui::Rect frame = view->convertRectTo(view->bounds(), &window);
    // A bar lower down (a sheet's, a card's) is not the top bar.
    if (frame.minY() <= 20 && frame.maxY() > 0) return frame.maxY();
    return 0;
  }
  for (const auto& child : view->subviews()) {
    if (const double bottom = barBottomIn(window, child); bottom > 0) return bottom;
  }
  return 0;
}

// What may uncover a held banner, and what may come over one on screen.
constexpr std::array<const char*, 3> kCoverGoneNames{Alert::kAlertsDidGoNotification, ui::kPresentationDidEndNotification,
                                                     PopUpCover::kDidCloseNotification};
constexpr std::array<const char*, 3> kCoverComingNames{
    Alert::kPopupDidComeNotification, ui::kPresentationDidBeginNotification, PopUpCover::kDidOpenNotification};
// What ends the business a banner was asked for: the merchant's confirming a log-out or another
// business (the sign-out and the change tell it too), before the screens leave.
constexpr std::array<const char*, 1> kBusinessEndNames{MTBusinessNoticesDidEndNotification};

}  // namespace

double InAppNotification::topBarBottom(const ui::Window& window) {
  auto root = window.rootViewController();
  return root && root->isViewLoaded() ? barBottomIn(window, root->view()) : 0;
}

InAppNotification::~InAppNotification() {
  stopWatchingCover();
  stopWatchingCoverComing();
  stopWatchingBusiness();
}

bool InAppNotification::isOnScreen() const {
  if (!notificationVisible_ || !notificationView_) return false;
  auto window = notificationView_->window();
  return window && window == ui::Application::shared().keyWindow();
}

void InAppNotification::showNotificationWithAutohide(bool autohide) {
  if (!notificationView_ || notificationVisible_) return;
  if (held_) {
    // Its owner asks again: what covered it may have gone.
    showNextInLine();
    return;
  }
  if (!currentWindow()) return;  // no window to show it in yet
  auto& line = bannerLine();
  auto shown = line.onScreen.lock();
  const bool othersFirst = (shown && shown->isOnScreen()) ||
                           std::any_of(line.waiting.begin(), line.waiting.end(), [](const auto& weak) {
                             auto banner = weak.lock();
                             return banner && banner->held_;
                           });
  if (othersFirst || isCovered()) {
    held_ = autohide;
    enterLine();
    watchCover();
    watchBusiness();
    if (isCovered()) return;
    // One on screen that stays until it is answered gives this one its turn and comes back after.
    if (shown && shown->isOnScreen() && !shown->autohides_ && !shown->leaving_) {
      shown->goBackInLine(false);
      return;
    }
    // Those before it may all be covered by their own owners' covers while this one is not.
    showNextInLine();
    return;
  }
  slideIn(autohide);
}

void InAppNotification::enterLine() {
  auto& waiting = bannerLine().waiting;
  if (held_ && !*held_) {
    waiting.push_back(weak_from_this());
    return;
  }
  // Those that stay until they are answered wait behind the ones that go by themselves.
  auto staying = std::find_if(waiting.begin(), waiting.end(), [](const auto& weak) {
    auto banner = weak.lock();
    return banner && banner->held_ && !*banner->held_;
  });
  waiting.insert(staying, weak_from_this());
}

template <std::size_t N>
void InAppNotification::listen(bool& listening, const std::array<const char*, N>& names, Handler handler) {
  if (listening) return;
  listening = true;
  auto& center = foundation::NotificationCenter::defaultCenter();
  auto self = shared_from_this();
  for (const char* name : names) center.addObserver(self, name, handler);
}

template <std::size_t N>
void InAppNotification::stopListening(bool& listening, const std::array<const char*, N>& names) {
  if (!listening) return;
  listening = false;
  for (const char* name : names) foundation::NotificationCenter::defaultCenter().removeObserver(this, name);
}

void InAppNotification::watchCover() { listen(watching_, kCoverGoneNames, &InAppNotification::coverMayHaveGone); }

void InAppNotification::watchBusiness() { listen(watchingBusiness_, kBusinessEndNames, &InAppNotification::businessDidEnd); }

void InAppNotification::stopWatchingBusiness() { stopListening(watchingBusiness_, kBusinessEndNames); }

void InAppNotification::businessDidEnd(const foundation::Notification&) { withdraw(); }

void InAppNotification::withdraw() {
  stopWatchingBusiness();
  if (held_) {
    // Sent back in line by a cover, it may still be sliding away: not left to finish the slide.
    if (notificationView_) notificationView_->removeFromSuperview();
    hideNotification();
    return;
  }
  if (!notificationVisible_ || !notificationView_) return;
  // A slide-out or autohide still due belongs to the showing that ends here.
  ++showing_;
  leaving_ = true;
  notificationVisible_ = false;
  stopWatchingCoverComing();
  stopWatchingCover();
  notificationView_->removeFromSuperview();
  runGoneBlock();
  // Every banner of the business before has gone by the next pass: only then has the next its turn.
  foundation::RunLoop::main().post([] { showNextInLine(); });
}

void InAppNotification::stopWatchingCover() { stopListening(watching_, kCoverGoneNames); }

void InAppNotification::watchCoverComing() {
  listen(watchingComing_, kCoverComingNames, &InAppNotification::coverMayHaveCome);
}

void InAppNotification::stopWatchingCoverComing() { stopListening(watchingComing_, kCoverComingNames); }

void InAppNotification::coverMayHaveCome(const foundation::Notification&) {
  // Looked at once the presentation has been put in place (an alert counts as shown by then).
  std::weak_ptr<InAppNotification> weak = weak_from_this();
  foundation::RunLoop::main().post([weak] {
    auto self = weak.lock();
    if (!self || !self->isOnScreen() || self->leaving_) return;
    if (self->isCovered()) {
      self->goBackInLine(true);
    } else if (auto parent = self->notificationView_->superview()) {
      // A screen that is no cover (a sheet, a page) does not hide it: it stays on top.
      parent->bringSubviewToFront(self->notificationView_);
    }
  });
}

void InAppNotification::goBackInLine(bool first) {
  stopWatchingCoverComing();
  notificationVisible_ = false;
  held_ = autohides_;
  if (first) {
    bannerLine().waiting.push_front(weak_from_this());
  } else {
    enterLine();
  }
  watchCover();
  const std::uint64_t showing = showing_;
  animateOut([showing](InAppNotification* self, NotificationView& view) {
    // Unless it has come back meanwhile.
    if (!self || self->showing_ == showing) view.removeFromSuperview();
    // The one it gave way to has its turn (none while a cover is up).
    showNextInLine();
  });
}

void InAppNotification::animateOut(std::function<void(InAppNotification*, NotificationView&)> gone) {
  auto view = notificationView_;
  // On its way out it takes no second dismissal (a held Escape, a drag while it slides).
  view->setUserInteractionEnabled(false);
  std::weak_ptr<InAppNotification> weak = weak_from_this();
  ui::View::animate(
      kSlideDuration, [view, top = restingTop_] { view->setTop(top - kHeight); },
      [weak, view, gone = std::move(gone)](bool finished) {
        if (!finished) return;  // stays visible until a later hide finishes
        auto self = weak.lock();
        gone(self.get(), *view);
      });
}

void InAppNotification::coverMayHaveGone(const foundation::Notification& notification) {
  if (notification.name == ui::kPresentationDidEndNotification) {
    // A dismissed alert lets the next waiting one come up first: looked at once that had its turn.
    foundation::RunLoop::main().post([] { showNextInLine(); });
    return;
  }
  showNextInLine();
}

void InAppNotification::showNextInLine() {
  auto& line = bannerLine();
  if (auto shown = line.onScreen.lock(); shown && shown->isOnScreen()) return;
  for (auto it = line.waiting.begin(); it != line.waiting.end();) {
    auto banner = it->lock();
    if (!banner || !banner->held_) {
      it = line.waiting.erase(it);
      continue;
    }
    // One covered by its owner's own cover lets those behind it go first.
    if (!banner->currentWindow() || banner->isCovered()) {
      ++it;
      continue;
    }
    line.waiting.erase(it);
    const bool autohide = *banner->held_;
    banner->held_.reset();
    banner->stopWatchingCover();
    banner->slideIn(autohide);
    return;
  }
}

void InAppNotification::slideIn(bool autohide) {
  auto window = currentWindow();
  if (!notificationView_ || !window) return;
  notificationVisible_ = true;
  leaving_ = false;
  autohides_ = autohide;
  bannerLine().onScreen = weak_from_this();
  watchBusiness();
  const std::uint64_t showing = ++showing_;
  auto view = notificationView_;
  // One that stays until it is answered would keep the phone's top bar (the account and help
  // buttons) from the merchant: it rests under it.
  restingTop_ = autohide || ui::Application::shared().isPad() ? 0 : topBarBottom(*window);
  view->setUserInteractionEnabled(true);
  view->setTop(restingTop_ - kHeight);
  window->addSubview(view);
  ui::View::animate(kSlideDuration, [view, top = restingTop_] { view->setTop(top); });
  watchCoverComing();
  if (autohide) {
    std::weak_ptr<InAppNotification> weak = weak_from_this();
    foundation::RunLoop::main().postAfter(kAutohideDelay, [weak, showing] {
      if (auto self = weak.lock()) self->autohideWhenUncovered(showing);
    });
  }
  if (shownBlock_) {
    auto block = shownBlock_;
    block();
  }
}

void InAppNotification::autohideWhenUncovered(std::uint64_t showing) {
  // Another showing has its own count; a banner already going needs none.
  if (showing != showing_ || !notificationVisible_ || leaving_) return;
  // Covered by what came without a word (its owner's cover): its turn comes again, whole.
  if (isCovered()) {
    goBackInLine(true);
    return;
  }
  hideNotification();
}

void InAppNotification::presentNotificationWithTitle(const std::string& title, const std::string& imageName,
                                                     Block actionBlock) {
  if (notificationVisible()) return;
  setupNotificationWithTitle(title, imageName, std::move(actionBlock), nullptr);
  showNotificationWithAutohide(true);
}

void InAppNotification::hideNotification() {
  if (held_) {
    // Let go without showing: its place in line goes with it.
    held_.reset();
    stopWatchingCover();
    stopWatchingBusiness();
    std::erase_if(bannerLine().waiting, [this](const auto& weak) { return weak.lock().get() == this; });
    runGoneBlock();
    return;
  }
  slideOut();
}

void InAppNotification::slideOut() {
  if (!notificationView_) return;
  leaving_ = true;
  stopWatchingCoverComing();
  const std::uint64_t showing = showing_;
  animateOut([showing](InAppNotification* self, NotificationView& view) {
    // Withdrawn meanwhile, or shown again since: that showing is not this one's to end.
    if (self && self->showing_ != showing) {
      showNextInLine();
      return;
    }
    view.removeFromSuperview();
    if (self) {
      self->notificationVisible_ = false;
      if (!self->held_) {
        self->stopWatchingCover();
        self->stopWatchingBusiness();
      }
      self->runGoneBlock();
    }
    // The next in line has its turn.
    showNextInLine();
  });
}

void InAppNotification::runGoneBlock() {
  if (auto block = std::exchange(goneBlock_, nullptr)) block();
}

void InAppNotification::didTapActionButton() {
  // Sent back in line, it is not on screen to be tapped (a tap reaching it on its way out).
  if (!takesTaps()) return;
  slideOut();
  if (actionBlock_) {
    auto block = actionBlock_;
    block();
  }
}

void InAppNotification::didTapDismissButton() {
  // Sent back in line, it is not on screen to be tapped (a tap reaching it on its way out).
  if (!takesTaps()) return;
  slideOut();
  if (dismissBlock_) {
    auto block = dismissBlock_;
    block();
  }
}
