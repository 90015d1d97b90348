/*
 * Shows one detail screen at a time in a gray container and slides between screens, with the bar's
 * title taken from the current screen. The first screen goes straight in; later ones pass through
 * mt_transition, which runs a single slide at a time under animationLock_. A request made during a
 * slide waits in pending_, where a newer one replaces it, and mt_slideEnded starts it. On a tablet
 * the bar also carries the merchant's name, kept current by a notification. Instances come from
 * create(), which sets up the container and the observer that the rest relies on.
 */
#include "Source/shell/router/MTObservation.h"
#include "Source/shell/router/MTSplitDetailContainerViewController.h"

#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/uikit/UIColorHex.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace {

std::shared_ptr<ui::View> grayContainer() {
  auto view = std::make_shared<ui::View>(ui::Rect());
  view->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  view->setTranslatesAutoresizingMaskIntoConstraints(true);
  view->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  return view;
}

bool isPad() { return ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Pad; }

void styleTitleLabel(ui::Label& label, std::optional<ui::Font> font) {
  label.setTextColor(UIColorMerchant::MTDarkGrayColor());
  if (font) label.setFont(*font);
  label.setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
  label.setTextAlignment(ui::TextAlignment::Center);
  // A sharp one-pixel shadow under the text (radius 0, full opacity).
  label.setShadowColor(UIColorHex::colorWithHexString("#bbbbbb"));
  label.setShadowOffset({0, UIViewExtensions::onePixelScreenScaleBasedLineWidth()});
  label.layer()->setMasksToBounds(false);
}

}  // namespace

// The setup runs after construction because mt_registerObserver needs a shared pointer to the
// object, which does not exist yet inside a constructor. Setting up the container calls view(), so
// the view and its title bar are loaded here too.
std::shared_ptr<MTSplitDetailContainerViewController> MTSplitDetailContainerViewController::create() {
  auto controller = std::make_shared<MTSplitDetailContainerViewController>();
  controller->mt_setupContainerView();
  controller->mt_registerObserver();
  return controller;
}

MTSplitDetailContainerViewController::~MTSplitDetailContainerViewController() {
  mt_observation::remove(merchantObserver_);
}

void MTSplitDetailContainerViewController::loadView() {
  // Set before the title view is built, which reads view() for its width.
  setView(grayContainer());
  mt_setupTitleView();
}

void MTSplitDetailContainerViewController::mt_setupContainerView() {
  auto root = view();
  containerView_ = grayContainer();
  containerView_->setFrame(root->bounds());
  root->addSubview(containerView_);
}

void MTSplitDetailContainerViewController::mt_setupTitleView() {
  // Within the 44-point bar the title spans y -3 to 21 and the subtitle 18 to 38, so their frames
  // overlap by 3 points. The flexible widths let the bar and its labels grow from the width the
  // view has at load.
  titleview_ = std::make_shared<ui::View>(ui::Rect(0, 0, view()->width(), 44));
  titleview_->setBackgroundColor(ui::Color::clear());
  titleview_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
  ui::Rect titleFrame = titleview_->bounds();
  titleFrame.size.height = 24;
  titleFrame.origin.y = -3;
  titleLabel_ = std::make_shared<ui::Label>(titleFrame);
  styleTitleLabel(*titleLabel_, UIFontRedemption1::MTRegularFontWithSize(18));
  titleview_->addSubview(titleLabel_);
  // On other devices subTitleLabel_ stays null, so code that updates it must check first.
  if (isPad()) {
    ui::Rect subFrame = titleview_->bounds();
    subFrame.size.height = 20;
    subFrame.origin.y = 18;
    subTitleLabel_ = std::make_shared<ui::Label>(subFrame);
    styleTitleLabel(*subTitleLabel_, UIFontRedemption1::MTLightFontWithSize(14));
    subTitleLabel_->setText(KVConfigurationManager::sharedMananger().merchantName().value_or(""));
    titleview_->addSubview(subTitleLabel_);
  }
  navigationItem()->setTitleView(titleview_);
  // The empty title belongs to the back button of a screen pushed on top of this one.
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("", ui::BarButtonItemStyle::Plain, {}));
}

void MTSplitDetailContainerViewController::viewWillAppear(bool animated) { ui::ViewController::viewWillAppear(animated); }

void MTSplitDetailContainerViewController::setTitle(std::string title) {
  // The base class gets a copy first, because the next line moves the string into the label.
  // titleLabel_ is null until the view has loaded.
  ui::ViewController::setTitle(title);
  if (isPad() && titleLabel_) titleLabel_->setText(std::move(title));
}

void MTSplitDetailContainerViewController::mt_takeTitleOf(const std::shared_ptr<ui::ViewController>& screen) {
  // The bar belongs to this container: the screen's title (set when its view loads) goes there.
  screen->view();
  setTitle(screen->title());
}

void MTSplitDetailContainerViewController::mt_registerObserver() {
  // A strong capture would let the notification centre keep this object alive, and the destructor
  // that removes the observer would never run.
  std::weak_ptr<MTSplitDetailContainerViewController> weak = sharedAs<MTSplitDetailContainerViewController>();
  merchantObserver_ = mt_observation::add(
      MTMerchantDidChangeNotification, [weak](const foundation::Notification&) {
        if (auto self = weak.lock()) self->mt_merchantDidChange();
      });
}

void MTSplitDetailContainerViewController::mt_merchantDidChange() {
  if (subTitleLabel_) subTitleLabel_->setText(KVConfigurationManager::sharedMananger().merchantName().value_or(""));
}

void MTSplitDetailContainerViewController::presentViewController(
    const std::shared_ptr<ui::ViewController>& viewController, bool animated, std::function<void()> completion) {
  if (viewController == visibleViewController_) return;
  presentViewController(viewController, MTTransitionDirectionNone, animated, std::move(completion));
}

void MTSplitDetailContainerViewController::presentViewController(
    const std::shared_ptr<ui::ViewController>& viewController, MTTransitionDirection direction, bool animated,
    std::function<void()> completion) {
  if (!viewController || viewController == visibleViewController_) return;
  if (!visibleViewController_) {
    // The first screen goes in as it is.
    mt_addChildViewController(viewController);
    return;
  }
  mt_transition(Request{viewController, direction, animated, std::move(completion)});
}

void MTSplitDetailContainerViewController::mt_addChildViewController(
    const std::shared_ptr<ui::ViewController>& viewController) {
  visibleViewController_ = viewController;
  addChildViewController(viewController);
  mt_takeTitleOf(viewController);
  viewController->view()->setFrame(containerView_->bounds());
  viewController->view()->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  containerView_->addSubview(viewController->view());
  viewController->didMoveToParentViewController(sharedAs<ui::ViewController>());
}

// Where the incoming view waits. Backward and Forward are vertical here, unlike in
// MTRootViewController: in a container 700 by 900, Forward starts at y 900 and moves up, and
// Backward starts at y -900 and moves down. FromLeft starts at x -700 and FromRight at x 700.
ui::Rect MTSplitDetailContainerViewController::mt_startFrameForTransitionDirection(
    MTTransitionDirection direction) const {
  const double w = containerView_->width();
  const double h = containerView_->height();
  switch (direction) {
    case MTTransitionDirectionBackward: return {0, -h, w, h};
    case MTTransitionDirectionForward: return {0, h, w, h};
    case MTTransitionDirectionFromLeft: return {-w, 0, w, h};
    case MTTransitionDirectionFromRight: return {w, 0, w, h};
    default: return {0, 0, w, h};
  }
}

ui::Rect MTSplitDetailContainerViewController::mt_endFrameForTransitionDirection(MTTransitionDirection) const {
  return {0, 0, containerView_->width(), containerView_->height()};
}

// The side opposite the start frame, so both views travel together: in a container 900 high,
// Forward sends the old view to y -900 while the new one rises from 900.
ui::Rect MTSplitDetailContainerViewController::mt_pushFrameForTransitionDirection(
    MTTransitionDirection direction) const {
  const double w = containerView_->width();
  const double h = containerView_->height();
  switch (direction) {
    case MTTransitionDirectionBackward: return {0, h, w, h};
    case MTTransitionDirectionForward: return {0, -h, w, h};
    case MTTransitionDirectionFromLeft: return {w, 0, w, h};
    case MTTransitionDirectionFromRight: return {-w, 0, w, h};
    default: return {0, 0, w, h};
  }
}

void MTSplitDetailContainerViewController::mt_transition(Request request) {
  // Only the latest request waits. If B and then C are asked for while A slides in, B is never
  // shown; its completion is kept and runs once C is in place, just before C's own.
  if (animationLock_) {
    if (pending_ && pending_->completion) supersededCompletions_.push_back(std::move(pending_->completion));
    pending_ = std::move(request);
    return;
  }
  auto from = visibleViewController_;
  auto to = request.viewController;
  auto self = sharedAs<MTSplitDetailContainerViewController>();
  // Both controllers are children during the slide; the old one is removed and the new one
  // confirmed in the completion.
  from->willMoveToParentViewController(nullptr);
  addChildViewController(to);
  to->view()->setFrame(mt_startFrameForTransitionDirection(request.direction));
  to->view()->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  const ui::Rect pushFrame = mt_pushFrameForTransitionDirection(request.direction);
  auto fromView = from->view();
  auto toView = to->view();
  // Set before the transition starts, so that a completion that comes back at once, as it may with
  // duration 0, clears the lock rather than having it set again afterwards.
  animationLock_ = true;
  // This slide takes over the completions gathered so far; those of requests replaced while it
  // runs collect in the emptied member for the next one.
  auto superseded = std::move(supersededCompletions_);
  supersededCompletions_.clear();
  transition(from, to, request.animated ? kTransitionDuration : 0, 0,
             [fromView, toView, pushFrame] {
               // Read the old view's frame before moving that view, or the new view would end at
               // pushFrame, outside the container.
               toView->setFrame(fromView->frame());
               fromView->setFrame(pushFrame);
             },
             // An unfinished slide ends like a finished one: the lock must not stay set.
             [self, from, to, completion = std::move(request.completion), superseded](bool) {
               // Updated before the completions run, so that they see the new screen as the
               // visible one.
               self->visibleViewController_ = to;
               self->mt_takeTitleOf(to);
               from->removeFromParentViewController();
               to->didMoveToParentViewController(self);
               // The lock is still set while these completions run, so a screen requested from one
               // of them waits in pending_ instead of starting a slide inside this one.
               for (const auto& c : superseded) {
                 if (c) c();
               }
               if (completion) completion();
               // Must be cleared before mt_slideEnded, whose call to mt_transition would otherwise
               // put the waiting request back in pending_ with no slide left to release it.
               self->animationLock_ = false;
               self->mt_slideEnded();
             });
}

void MTSplitDetailContainerViewController::mt_slideEnded() {
  if (!pending_) return;
  // Taken out and reset before anything else runs, so that the same request cannot be started
  // twice.
  Request next = std::move(*pending_);
  pending_.reset();
  // The waiting request may name the screen that has just arrived: with A sliding in, B and then A
  // are asked for. There is nothing to slide, so B's completion runs, then that of the second
  // request for A.
  if (next.viewController == visibleViewController_) {
    for (const auto& c : supersededCompletions_) {
      if (c) c();
    }
    supersededCompletions_.clear();
    if (next.completion) next.completion();
    return;
  }
  mt_transition(std::move(next));
}
