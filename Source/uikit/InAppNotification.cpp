#include "Source/uikit/InAppNotification.h"

#include "Source/uikit/Alert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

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
}

bool InAppNotification::isCovered() const {
  return Alert::isAlertOrPopupShown() || (coverCheck_ && coverCheck_());
}

void InAppNotification::showNotificationWithAutohide(bool autohide) {
  if (!notificationView_ || notificationVisible_ || held_) return;
  if (!currentWindow()) return;  // no window to show it in yet
  if (isCovered()) {
    held_ = autohide;
    showWhenUncovered();
    return;
  }
  slideIn(autohide);
}

void InAppNotification::whenUncovered(std::function<void(InAppNotification&)> then) {
  std::weak_ptr<InAppNotification> weak = weak_from_this();
  coverWait_ = foundation::RunLoop::main().postAfter(kCoverCheckInterval, [weak, then = std::move(then)] {
    auto self = weak.lock();
    if (!self) return;
    if (!self->currentWindow() || self->isCovered()) {
      self->whenUncovered(then);
      return;
    }
    then(*self);
  });
}

void InAppNotification::showWhenUncovered() {
  whenUncovered([](InAppNotification& self) {
    if (!self.held_) return;
    const bool autohide = *self.held_;
    self.held_.reset();
    self.slideIn(autohide);
  });
}

void InAppNotification::slideIn(bool autohide) {
  auto window = currentWindow();
  if (!notificationView_ || !window) return;
  notificationVisible_ = true;
  const std::uint64_t showing = ++showing_;
  auto view = notificationView_;
  view->setUserInteractionEnabled(true);
  view->setTop(-kHeight);
  window->addSubview(view);
  ui::View::animate(kSlideDuration, [view] { view->setTop(0); });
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
  if (showing != showing_ || !notificationVisible_) return;
  if (!isCovered()) {
    hideNotification();
    return;
  }
  // Seen for the whole delay once the cover has gone.
  whenUncovered([showing](InAppNotification& self) {
    std::weak_ptr<InAppNotification> weak = self.weak_from_this();
    foundation::RunLoop::main().postAfter(kAutohideDelay, [weak, showing] {
      if (auto banner = weak.lock()) banner->autohideWhenUncovered(showing);
    });
  });
}

void InAppNotification::presentNotificationWithTitle(const std::string& title, const std::string& imageName,
                                                     Block actionBlock) {
  if (notificationVisible()) return;
  setupNotificationWithTitle(title, imageName, std::move(actionBlock), nullptr);
  showNotificationWithAutohide(true);
}

void InAppNotification::hideNotification() {
  if (held_) {
    held_.reset();
    coverWait_.cancel();
    return;
  }
  slideOut();
}

void InAppNotification::slideOut() {
  auto view = notificationView_;
  if (!view) return;
  // On its way out it takes no second dismissal (a held Escape, a drag while it slides).
  view->setUserInteractionEnabled(false);
  std::weak_ptr<InAppNotification> weak = weak_from_this();
  ui::View::animate(
      kSlideDuration, [view] { view->setTop(-kHeight); },
      [weak, view](bool finished) {
        if (!finished) return;  // stays visible until a later hide finishes
        view->removeFromSuperview();
        if (auto self = weak.lock()) self->notificationVisible_ = false;
      });
}

void InAppNotification::didTapActionButton() {
  slideOut();
  if (actionBlock_) {
    auto block = actionBlock_;
    block();
  }
}

void InAppNotification::didTapDismissButton() {
  slideOut();
  if (dismissBlock_) {
    auto block = dismissBlock_;
    block();
  }
}
