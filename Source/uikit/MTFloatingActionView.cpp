/*
 * Keeps a transparent view over the window that carries the floating action button and lets
 * touches elsewhere through. show() waits a short delay, then attaches the view to a window or
 * brings it forward and fades it in; dismiss() only fades it out and leaves it attached. Being
 * attached triggers the making of the button, and resetActionButton() filters the options, then
 * updates the button in place or replaces it. Keyboard and rotation notifications move the whole
 * view. Choices come back from the button through the delegate method and go on to
 * didSelectMenuOption_.
 */
#include "Source/uikit/MTFloatingActionView.h"

#include <algorithm>
#include <numeric>

#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/router/MTObservation.h"
#include "Source/uikit/MTBadgeView.h"
#include "Source/uikit/PopUpCover.h"
#include "platform/ui/Application.h"
#include "platform/ui/ContentCover.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"

namespace {

bool isPad() { return ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Pad; }

}  // namespace

std::shared_ptr<MTFloatingActionView> MTFloatingActionView::sharedView() {
  // The weak pointer does not keep the view alive. Once its last owner lets go, the next call
  // makes and registers a new one.
  static std::weak_ptr<MTFloatingActionView> made;
  if (auto view = made.lock()) return view;
  auto view = create();
  made = view;
  MTFloatingActionViewProtocol::setSharedView(view);
  return view;
}

std::shared_ptr<MTFloatingActionView> MTFloatingActionView::create() {
  auto view = std::make_shared<MTFloatingActionView>();
  view->setFrame(ui::Application::shared().screenBounds());
  // The window may change size without a turn (another idiom): the view keeps covering it, and
  // the button its corner.
  view->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  view->setBackgroundColor(ui::Color::clear());
  view->setAlpha(0);
  view->setAccessibilityIdentifier("floating_action_view");
  // Called here and not from a constructor, because it uses shared_from_this(), which needs a
  // shared pointer to own the view already.
  view->mt_registerNotifications();
  // The lists under the button can scroll their last rows clear of it and of its badge.
  std::weak_ptr<MTFloatingActionView> weak = view;
  ui::ContentCover::add(view, [weak]() -> std::optional<ui::Rect> {
    auto self = weak.lock();
    return self ? self->coveredArea() : std::nullopt;
  });
  return view;
}

std::optional<ui::Rect> MTFloatingActionView::coveredArea() const {
  auto window = this->window();
  // Nothing is reported while the view is dismissed or the menu is open, so only the resting
  // button counts as covering content.
  if (!shown_ || !window || !actionButton_ || actionButton_->isMenuOpen()) return std::nullopt;
  ui::Rect area = actionButton_->convertRectTo(actionButton_->bounds(), window.get());
  if (badgeView_ && badgeView_->superview() && !badgeView_->isHidden()) {
    // The badge sticks out of the button. A 20 by 20 badge with margin 6 on a 56 by 56 button adds
    // 4 at the top and 4 at the right, giving 60 by 60.
    area = area.unionWith(badgeView_->convertRectTo(badgeView_->bounds(), window.get()));
  }
  return area;
}

MTFloatingActionView::~MTFloatingActionView() {
  pendingShow_.cancel();
  // Its cover entry expires with it (it may outlive the covers' list at exit).
  for (auto& token : observers_) mt_observation::remove(token);
}

void MTFloatingActionView::mt_registerNotifications() {
  // Weak, because a strong pointer in the observers would keep the view alive and the destructor
  // that removes them would never run.
  std::weak_ptr<MTFloatingActionView> weak = std::static_pointer_cast<MTFloatingActionView>(shared_from_this());
  // A rotation resizes the screen: the view follows it, and the button its corner.
  for (const char* name : {ui::kApplicationDidChangeStatusBarOrientationNotification,
                           ui::kKeyboardWillShowNotification, ui::kKeyboardDidShowNotification,
                           ui::kKeyboardWillHideNotification, ui::kKeyboardDidHideNotification}) {
    observers_.push_back(mt_observation::add(
        name, [weak](const foundation::Notification& n) {
          if (auto self = weak.lock()) self->mt_positionActionView(&n);
        }));
  }
}

// shown_ makes this true as soon as show() is called on a tablet, during the delay and before the
// view has a superview.
bool MTFloatingActionView::isVisible() const { return (alpha() != 0 && superview()) || shown_; }

void MTFloatingActionView::finishShow(bool shown) {
  // Moved out and cleared before the call, so the completion runs at most once and may itself call
  // show() and store a new one.
  auto completion = std::move(showCompletionBlock_);
  showCompletionBlock_ = nullptr;
  if (completion) completion(shown);
}

void MTFloatingActionView::show(std::function<void(bool)> completion) {
  // Outside the tablet nothing happens, and the completion is not called either.
  if (!isPad()) return;
  shown_ = true;
  pendingShow_.cancel();
  finishShow(false);  // a show still waiting learns it was replaced
  // Stored only after the earlier completion has been told false; the other way round the new one
  // would get that answer.
  showCompletionBlock_ = std::move(completion);
  std::weak_ptr<MTFloatingActionView> weak = std::static_pointer_cast<MTFloatingActionView>(shared_from_this());
  pendingShow_ = foundation::RunLoop::main().postAfter(kShowDelay, [weak] {
    if (auto self = weak.lock()) self->mt_delayedShow();
  });
}

void MTFloatingActionView::mt_delayedShow() {
  // It lies over everything in the window, a block included: while one is up it does not come.
  if (KVApplicationBlock::isUp()) {
    shown_ = false;
    finishShow(false);
    return;
  }
  if (auto host = superview()) {
    setFrame(host->bounds());
    host->bringSubviewToFront(sharedAs<ui::View>());
    if (alpha() != 1) {
      mt_fadeIn();
    } else {
      // Already opaque, so there is no fade to wait for and the completion is told at once.
      finishShow(true);
    }
    return;
  }
  const auto& windows = ui::Application::shared().windows();
  // Searches from the end of the list and takes the first visible window of normal level; alerts
  // and other raised levels are passed over.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    const auto& window = *it;
    if (!window || window->isHidden() || window->alpha() <= 0 || window->windowLevel() != ui::WindowLevel::Normal) {
      continue;
    }
    // The frame must be set before addSubview(), since attaching the view leads to
    // didMoveToSuperview(), which places the button by the view's width and height.
    setFrame(window->bounds());
    setAlpha(0);
    window->addSubview(sharedAs<ui::View>());
    mt_fadeIn();
    return;
  }
  // No window of normal level: the show stays pending.
}

void MTFloatingActionView::mt_fadeIn() {
  std::weak_ptr<MTFloatingActionView> weak = std::static_pointer_cast<MTFloatingActionView>(shared_from_this());
  ui::View::animate(
      kFadeDuration, 0, ui::AnimationOption::LayoutSubviews | ui::AnimationOption::AllowUserInteraction,
      [weak] {
        if (auto self = weak.lock()) self->setAlpha(1);
      },
      [weak](bool) {
        if (auto self = weak.lock()) self->finishShow(true);
      });
}

void MTFloatingActionView::dismiss(std::function<void()> completion) {
  // Clears the flag and cancels the timer before fading, so a show still in its delay cannot bring
  // the view back afterwards.
  shown_ = false;
  pendingShow_.cancel();
  std::weak_ptr<MTFloatingActionView> weak = std::static_pointer_cast<MTFloatingActionView>(shared_from_this());
  ui::View::animate(
      kFadeDuration, 0, ui::AnimationOption::LayoutSubviews | ui::AnimationOption::AllowUserInteraction,
      [weak] {
        if (auto self = weak.lock()) self->setAlpha(0);
      },
      [completion = std::move(completion)](bool) {
        if (completion) completion();
      });
}

void MTFloatingActionView::setHiddenOptions(std::vector<std::string> options) {
  hiddenOptions_ = std::move(options);
  foundation::NotificationCenter::defaultCenter().post("MTFloatingButtonOptionsDidChangeNotification");
}

// Also runs when the view is detached. An existing button is kept then, and without a superview
// resetActionButton() makes none.
void MTFloatingActionView::didMoveToSuperview() { mt_setUpActionButton(); }

void MTFloatingActionView::mt_setUpActionButton() {
  if (actionButton_) return;
  resetActionButton();
}

void MTFloatingActionView::mt_disposeActionButton() {
  if (!actionButton_) return;
  // The delegate and callbacks are cut first: a running animation may still hold the button, and
  // it must not call back into this view.
  actionButton_->setDelegate({});
  actionButton_->shouldHandleTap = nullptr;
  actionButton_->didHandleTap = nullptr;
  actionButton_->shouldSelectMenuOption = nullptr;
  actionButton_->didSelectMenuOption = nullptr;
  // The menu container is the button's sibling, so removing the button alone would leave the menu
  // on screen.
  if (actionButton_->menuContainer()) actionButton_->menuContainer()->removeFromSuperview();
  // Read before the pointer is reset, as the answer is needed afterwards.
  const bool menuWasOpen = actionButton_->isMenuOpen();
  actionButton_->removeFromSuperview();
  actionButton_.reset();
  // Its open menu went with it: what it covered comes back.
  if (menuWasOpen) PopUpCover::didClose();
}

void MTFloatingActionView::resetActionButton() {
  std::vector<std::string> titles;
  std::vector<std::string> imageNames;
  std::vector<long> badges;
  for (std::size_t i = 0; i < imageNames_.size(); ++i) {
    const std::string title = i < titles_.size() ? titles_[i] : std::string();
    // An option is hidden if either its title or its image name is listed. The lists stay
    // parallel, and later indexes count visible options only: with the first of three hidden,
    // index 0 means the second.
    const bool hidden = std::find(hiddenOptions_.begin(), hiddenOptions_.end(), title) != hiddenOptions_.end() ||
                        std::find(hiddenOptions_.begin(), hiddenOptions_.end(), imageNames_[i]) != hiddenOptions_.end();
    if (hidden) continue;
    titles.push_back(title);
    imageNames.push_back(imageNames_[i]);
    badges.push_back(i < badgeNumbers_.size() ? badgeNumbers_[i] : 0);
  }
  // The same options with other numbers (a booking push's count): the badges change in place,
  // and a menu the merchant has open stays open.
  if (actionButton_ && actionButton_->superview() && titles == visibleTitles_ && imageNames == visibleImageNames_) {
    visibleBadgeNumbers_ = badges;
    actionButton_->setBadgeNumbersArray(badges);
    setBadgeValue(badges);
    return;
  }
  mt_disposeActionButton();
  visibleTitles_ = std::move(titles);
  visibleImageNames_ = std::move(imageNames);
  visibleBadgeNumbers_ = std::move(badges);
  if (visibleImageNames_.empty()) {
    // With no visible option there is no button, and the total goes back to 0.
    setBadgeValue({});
    return;
  }
  // The button with its images and badge is made when the view first goes on screen: the
  // phone never shows it, and the tablet shows it only after the first screen is up.
  if (!superview()) {
    // Only the total is kept for now; didMoveToSuperview() comes back here once there is a
    // superview.
    setBadgeValue(visibleBadgeNumbers_);
    return;
  }
  const ui::Rect frame{width() - MTFloatingActionButton::kSize - kMargin, height() - MTFloatingActionButton::kSize - kMargin,
                       MTFloatingActionButton::kSize, MTFloatingActionButton::kSize};
  std::weak_ptr<MTFloatingActionView> weak = std::static_pointer_cast<MTFloatingActionView>(shared_from_this());
  if (!doNotCollapseSingleAction && visibleImageNames_.size() == 1) {
    auto image = ui::Image::named(visibleImageNames_.front());
    actionButton_ = MTFloatingActionButton::create(frame, image, image);
    // A single option is the button itself: a tap chooses it and no menu opens.
    actionButton_->shouldHandleTap = [weak](MTFloatingActionButton&) {
      if (auto self = weak.lock()) self->didSelectMenuOptionAtIndex(0);
      // Returning false makes handleTap() stop before it flips menuOpen_, so this button never
      // counts as open.
      return false;
    };
  } else {
    // A lone option can arrive here through doNotCollapseSingleAction. The button then still opens
    // no row: the first tap shows the option's picture on it, and the second chooses it.
    actionButton_ = MTFloatingActionButton::create(frame, ui::Image::named("but_G"), ui::Image::named("but_X"));
  }
  actionButton_->setMenuItemTitles(visibleTitles_);
  actionButton_->setMenuItemImageNames(visibleImageNames_);
  actionButton_->setBadgeNumbersArray(visibleBadgeNumbers_);
  actionButton_->setDelegate(weak);
  actionButton_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleTopMargin);
  addSubview(actionButton_);
  // The view owns the badge and reuses it for later buttons, which hold it weakly.
  if (!badgeView_) badgeView_ = MTBadgeView::makeFloatingButtonBadge();
  actionButton_->setBadgeView(badgeView_);
  setBadgeValue(visibleBadgeNumbers_);
  actionButton_->setUpLoweredShadow();
}

void MTFloatingActionView::setBadgeValue(const std::vector<long>& numbers) {
  // The sum of the given numbers: {2, 0, 3} gives 5.
  badgeValue_ = std::accumulate(numbers.begin(), numbers.end(), 0L);
  if (badgeView_) badgeView_->setBadgeValue(static_cast<unsigned>(std::max(0L, badgeValue_)));
  // Must follow the line above it: the button has the last word on the badge and sets it to 0
  // while its menu is open.
  if (actionButton_) actionButton_->setBadgeValue(badgeValue_);
}

void MTFloatingActionView::didSelectMenuOptionAtIndex(long index) {
  if (didSelectMenuOption_) didSelectMenuOption_(index);
}

bool MTFloatingActionView::pointInside(ui::Point p) const {
  // With the menu open the view takes every point, so that a press beside the rows reaches the
  // background and closes it. Otherwise only points inside the button count, and the rest go to
  // the screens below.
  if (actionButton_ && actionButton_->isMenuOpen()) return true;
  if (!actionButton_) return false;
  const ui::Point local = convertPointTo(p, actionButton_.get());
  return actionButton_->pointInside(local);
}

void MTFloatingActionView::mt_positionActionView(const foundation::Notification* notification) {
  const auto screen = ui::Application::shared().screenBounds();
  double duration = 0;
  // Without a notification the last known keyboard height is used again and the move is immediate.
  double keyboard = keyboardHeight_;
  bool animated = false;
  if (notification) {
    const bool showing = notification->name == ui::kKeyboardWillShowNotification ||
                         notification->name == ui::kKeyboardDidShowNotification;
    // Any notification other than the two showing ones resets the height to 0, a rotation
    // included.
    keyboard = 0;
    if (showing) {
      if (const auto* frame = notification->userInfoValue<ui::Rect>(ui::kKeyboardFrameBeginUserInfoKey)) {
        keyboard = frame->size.height;
      }
    }
    if (const auto* d = notification->userInfoValue<double>(ui::kKeyboardAnimationDurationUserInfoKey)) duration = *d;
    animated = notification->name != ui::kKeyboardDidShowNotification;
  }
  keyboardHeight_ = keyboard;
  // The whole view shifts up by the keyboard's height. On 1024 by 768 with a keyboard of 352 the
  // centre goes from (512, 384) to (512, 32), or stays if slideToAvoidKeyboard is off.
  const ui::Point target{screen.size.width / 2, screen.size.height / 2 - (slideToAvoidKeyboard ? keyboard : 0)};
  auto self = std::static_pointer_cast<MTFloatingActionView>(shared_from_this());
  auto move = [self, screen, target] {
    // Size and centre are set separately, with the transform reset, because a frame is not
    // reliable on a transformed view.
    self->setBounds({0, 0, screen.size.width, screen.size.height});
    self->setTransform(ui::AffineTransform());
    self->setCenter(target);
  };
  if (animated) {
    ui::View::animate(duration, 0, ui::AnimationOption::AllowUserInteraction, move);
    // The button is made again after the move has set the new bounds, so it is placed by the new
    // size. A menu that was open closes with the old button.
    mt_disposeActionButton();
    mt_setUpActionButton();
  } else {
    move();
  }
  setNeedsDisplay();
}
