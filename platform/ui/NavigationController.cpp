/*
 * Keeps a stack of child controllers and shows the last one's view below a navigation bar. Pushes,
 * pops and whole-stack changes edit the children first and then call show(), which refreshes the
 * bar, swaps the views and sends the appearance, parent and delegate callbacks, at once or after
 * kTransitionDuration. Layout runs through layoutBars(), which places the bars before
 * contentFrame() derives the top view's frame from them. The bars and the pop gesture are created
 * on first request and call back through weak pointers.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <functional>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace ui {

std::shared_ptr<NavigationController> NavigationController::withRoot(const std::shared_ptr<ViewController>& root) {
  auto nav = std::make_shared<NavigationController>();
  if (root) nav->setViewControllers({root}, false);
  return nav;
}

namespace {
// The controller's own view: lays the bars out whenever it is laid out.
class NavigationContainerView : public View {
 public:
  NavigationContainerView(const Rect& frame, std::function<void()> hook) : View(frame), hook_(std::move(hook)) {}
  void layoutSubviews() override { if (hook_) hook_(); }
  // Entering a window asks for a new layout because layoutBars() picks the bar's y from where the
  // view lies in its window.
  void didMoveToWindow() override { setNeedsLayout(); }

 private:
  std::function<void()> hook_;
};
}  // namespace

void NavigationController::loadView() {
  // Weak, since the controller owns the view and the view owns this hook; a strong pointer would
  // keep both alive forever.
  std::weak_ptr<NavigationController> weak = sharedAs<NavigationController>();
  auto v = std::make_shared<NavigationContainerView>(Application::shared().screenBounds(), [weak] {
    if (auto nav = weak.lock()) nav->layoutBars();
  });
  v->setBackgroundColor(Color::white());
  setView(v);
  v->addSubview(navigationBar());
  if (auto top = topViewController()) {
    auto tv = top->view();
    tv->setFrame(contentFrame());
    tv->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    // Index 0 puts the screen underneath the bar, which was added just before.
    v->insertSubview(tv, 0);
  }
  // A newly made bar still has y 0, so the frame set above may start at 44. This call moves the
  // bar and frames the top view again: with a 20-point status bar it then starts at 64.
  layoutBars();
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
  if (!bar_) {
    bar_ = std::make_shared<NavigationBar>(Rect(0, 0, Application::shared().screenBounds().width(), kBarHeight));
    bar_->setAutoresizingMask(Autoresizing::FlexibleWidth);
    std::weak_ptr<NavigationController> weak = sharedAs<NavigationController>();
    bar_->setBackAction([weak] {
      if (auto nav = weak.lock()) nav->popViewController(true);
    });
    // refreshBar() does nothing while there is no bar, so items of controllers stacked earlier
    // reach the bar here.
    refreshBar();
  }
  return bar_;
}

std::shared_ptr<Toolbar> NavigationController::toolbar() {
  if (!toolbar_) {
    toolbar_ = std::make_shared<Toolbar>(Rect(0, 0, Application::shared().screenBounds().width(), kToolbarHeight));
    toolbar_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    toolbar_->setHidden(toolbarHidden_);
    // When the view isn't loaded yet, layoutBars() adds the toolbar later.
    if (isViewLoaded()) view()->addSubview(toolbar_);
  }
  return toolbar_;
}

std::shared_ptr<ScreenEdgePanGestureRecognizer> NavigationController::interactivePopGestureRecognizer() {
  if (!popGesture_) {
    std::weak_ptr<NavigationController> weak = sharedAs<NavigationController>();
    popGesture_ = std::make_shared<ScreenEdgePanGestureRecognizer>([weak](GestureRecognizer& g) {
      auto nav = weak.lock();
      // Pops once, when the swipe ends, and leaves a lone root controller in place.
      if (nav && g.state() == GestureState::Ended && nav->viewControllers().size() > 1) nav->popViewController(true);
    });
    popGesture_->edges = RectEdge::Left;
    if (isViewLoaded()) view()->addGestureRecognizer(popGesture_);
  }
  return popGesture_;
}

// The animation flag is ignored: the bar changes and the content is laid out again within this
// call.
void NavigationController::setNavigationBarHidden(bool hidden, bool) {
  barHidden_ = hidden;
  layoutBars();
}

void NavigationController::setToolbarHidden(bool hidden, bool) {
  // Stored first, because toolbar() reads it when it creates the bar. Hiding a toolbar that was
  // never made doesn't create one.
  toolbarHidden_ = hidden;
  if (toolbar_) toolbar_->setHidden(hidden);
  else if (!hidden) toolbar();
  layoutBars();
}

// The space left between the bars, in the view's coordinates. For a 320x480 view with the bar at y
// 20 and the toolbar shown, top is 20 + 44 = 64, bottom is 480 - 44 = 436 and the height 372. With
// the navigation bar hidden the content starts at 0. The height is clamped so a very short view
// gives 0, not a negative number.
Rect NavigationController::contentFrame() {
  Rect b = isViewLoaded() ? view()->bounds() : Application::shared().screenBounds();
  double top = 0;
  if (!barHidden_) top = (bar_ ? bar_->frame().maxY() : Application::shared().statusBarFrame().height() + kBarHeight);
  double bottom = b.height();
  if (!toolbarHidden_) bottom -= kToolbarHeight;
  return {0, top, b.width(), std::max(0.0, bottom - top)};
}

void NavigationController::layoutBars() {
  if (!isViewLoaded() || !bar_) return;
  const Rect b = view()->bounds();
  // The bar sits under the status bar when it spans the screen's top.
  double y = 0;
  if (auto w = view()->window()) {
    const Point origin = view()->convertPointTo({0, 0}, w.get());
    // Less than one point from the window's top counts as touching it. A view starting at y 50
    // keeps its bar at 0, as the status bar doesn't cover it.
    if (origin.y < 1) y = Application::shared().statusBarFrame().height();
  } else {
    y = Application::shared().statusBarFrame().height();
  }
  bar_->setFrame({0, y, b.width(), kBarHeight});
  bar_->setHidden(barHidden_);
  if (toolbar_) {
    toolbar_->setFrame({0, b.height() - kToolbarHeight, b.width(), kToolbarHeight});
    toolbar_->setHidden(toolbarHidden_);
    if (!toolbar_->superview()) view()->addSubview(toolbar_);
  }
  // Runs last, since contentFrame() reads the bar's new frame. A top view that isn't inside this
  // view, because it is not shown yet or sits elsewhere, is left alone.
  if (auto top = topViewController(); top && top->isViewLoaded() && top->view()->superview() == view()) {
    top->view()->setFrame(contentFrame());
  }
}

void NavigationController::refreshBar() {
  if (!bar_) return;
  std::vector<std::shared_ptr<NavigationItem>> items;
  for (auto& vc : childViewControllers()) items.push_back(vc->navigationItem());
  bar_->setItems(items);
  if (toolbar_) {
    if (auto top = topViewController()) (void)top;
  }
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  const auto& c = childViewControllers();
  return c.empty() ? nullptr : c.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  if (auto p = presentedViewController()) return p;
  return topViewController();
}

// Moves the display from one top controller to another. Callers must have changed the children
// already, because the bar's items and contentFrame() come from the current state. Either
// controller may be null, and both may be the same, in which case no view is swapped.
void NavigationController::show(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                                bool animated, const std::vector<std::shared_ptr<ViewController>>& leaving) {
  refreshBar();
  auto self = sharedAs<NavigationController>();
  // Read now, since finish may run much later and needs to know whether this call brought the
  // controller in.
  const bool toIsNew = to && to->movingToParent_;
  // With no view there is nothing to swap or wait for: the parent callbacks go out at once and the
  // delegate isn't called.
  if (!isViewLoaded()) {
    for (auto& vc : leaving) vc->didMoveToParentViewController(nullptr);
    if (to) to->didMoveToParentViewController(self);
    return;
  }
  // Children get appearance callbacks only if this controller is itself on screen or arriving
  // there.
  const bool visible = appearanceState() == AppearanceState::Appeared ||
                       appearanceState() == AppearanceState::Appearing;
  if (to) to->view();  // the arriving screen loads before anything disappears
  if (auto d = delegate(); d && to) d->willShowViewController(*this, to, animated);
  if (visible && from && from != to) from->beginAppearanceTransition(false, animated);
  if (to && from != to) {
    if (visible) to->beginAppearanceTransition(true, animated);
    auto tv = to->view();
    tv->setFrame(contentFrame());
    tv->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    view()->insertSubviewBelow(tv, navigationBar());
  }
  transitioning_ = true;
  // The captured shared pointers keep this controller, both screens and the leaving ones alive
  // until the delayed call has run.
  auto finish = [self, from, to, visible, animated, leaving, toIsNew] {
    // The arriving screen may have left the stack meanwhile (another container took it as its
    // child): the screen it covered is the top again and stays shown.
    const bool fromShownAgain = from && from != to && from == self->topViewController();
    // The view is removed only if it is still in this container; another parent may have taken it
    // meanwhile.
    if (from && from != to && !fromShownAgain && from->isViewLoaded() && from->view()->superview() == self->view()) {
      from->view()->removeFromSuperview();
    }
    // Begins an appearance before the end call below, so the disappearance started earlier closes
    // as an appearance.
    if (visible && fromShownAgain) from->beginAppearanceTransition(true, false);
    if (visible && from && from != to) from->endAppearanceTransition();
    if (visible && to && from != to) to->endAppearanceTransition();
    for (auto& vc : leaving) vc->didMoveToParentViewController(nullptr);
    if (toIsNew) to->didMoveToParentViewController(self);
    // Cleared before the delegate hears of it, so isTransitioning() is already false inside
    // didShowViewController.
    self->transitioning_ = false;
    if (auto d = self->delegate(); d && to) d->didShowViewController(*self, to, animated);
  };
  if (animated) {
    foundation::RunLoop::main().postAfter(kTransitionDuration, finish);
  } else {
    finish();
  }
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& vc, bool animated) {
  if (!vc) return;
  const auto& stack = childViewControllers();
  if (std::find(stack.begin(), stack.end(), vc) != stack.end()) return;
  // Taken before the child is added: pushing C on [A, B] must give B here, while afterwards the
  // top is C.
  auto from = topViewController();
  addChildViewController(vc);
  show(from, vc, animated, {});
}

// The root is never popped. For [A, B, C] the target is B, at index 3 - 2 = 1, and C is returned.
std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  if (childViewControllers().size() < 2) return nullptr;
  auto popped = popToViewController(childViewControllers()[childViewControllers().size() - 2], animated);
  return popped.empty() ? nullptr : popped.front();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
  if (childViewControllers().empty()) return {};
  return popToViewController(childViewControllers().front(), animated);
}

// Removes everything above the target and returns it, lowest first: [A, B, C, D] with target B
// gives {C, D}. A target that is missing or already on top changes nothing and returns an empty
// list.
std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& target, bool animated) {
  // A copy, so the iterators stay valid.
  auto stack = childViewControllers();
  auto it = std::find(stack.begin(), stack.end(), target);
  if (it == stack.end() || it + 1 == stack.end()) return {};
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack.end());
  auto from = topViewController();
  for (auto& vc : popped) {
    vc->willMoveToParentViewController(nullptr);
    vc->movingFromParent_ = true;
  }
  // Take them off the stack now, keeping the controllers alive until the transition ends.
  auto& children = children_;
  for (auto& vc : popped) {
    children.erase(std::remove(children.begin(), children.end(), vc), children.end());
    vc->parent_.reset();
  }
  show(from, target, animated, popped);
  return popped;
}

// Replaces the whole stack. Going from [A, B] to [A, C], B leaves, A stays without being added
// again, C is added, and show() runs from B to C. An empty list removes every controller and
// leaves no top.
void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated) {
  auto from = topViewController();
  std::vector<std::shared_ptr<ViewController>> leaving;
  // Collected first, so the list isn't changed while it is being walked.
  for (auto& old : childViewControllers()) {
    if (std::find(vcs.begin(), vcs.end(), old) == vcs.end()) leaving.push_back(old);
  }
  for (auto& vc : leaving) {
    vc->willMoveToParentViewController(nullptr);
    children_.erase(std::remove(children_.begin(), children_.end(), vc), children_.end());
    vc->parent_.reset();
  }
  for (auto& vc : vcs) {
    if (vc->parentViewController().get() != this) addChildViewController(vc);
  }
  // Keep the given order.
  children_ = vcs;
  auto to = topViewController();
  show(from, to, animated && from != to, leaving);
  // show() completes the move only for the new top. Controllers added beneath it, such as B when
  // [A] becomes [A, B, C], have their flag cleared and get their callback here.
  for (auto& vc : vcs) {
    if (vc != to && vc->movingToParent_) {
      vc->movingToParent_ = false;
      vc->didMoveToParentViewController(sharedAs<ViewController>());
    }
  }
}

// Expects the controller to be off the stack already, so the top found here is the screen to
// uncover.
void NavigationController::childWasRemoved(const std::shared_ptr<ViewController>& vc) {
  if (vc->isViewLoaded() && isViewLoaded() && vc->view()->superview() == view()) {
    vc->view()->removeFromSuperview();
    if (auto top = topViewController()) {
      auto tv = top->view();
      tv->setFrame(contentFrame());
      view()->insertSubviewBelow(tv, navigationBar());
    }
  }
  refreshBar();
}

void NavigationController::viewWillTransitionToSize(Size size, TransitionCoordinator& coordinator) {
  ViewController::viewWillTransitionToSize(size, coordinator);
  coordinator.animateAlongside({}, [weak = std::weak_ptr<NavigationController>(sharedAs<NavigationController>())](
                                       const TransitionCoordinator&) {
    if (auto nav = weak.lock()) nav->layoutBars();
  });
}

// Returns true when the key was used up. A running transition, a hidden bar or an empty stack
// leaves it unhandled.
bool NavigationController::escapePressed() {
  if (ViewController::escapePressed()) return true;
  auto top = topViewController();
  if (!top || transitioning_ || barHidden_ || !bar_) return false;
  // On a presented navigation's first screen the item at the left of the bar is its close.
  if (childViewControllers().size() < 2 && !isPresentedOnTop()) return false;
  // What a person presses to go back: the bar's back button, else the item a pushed screen shows
  // instead (its own back, which may check before it pops) or the first screen's close; only
  // while a tap would reach it (not under a progress overlay or an alert).
  std::function<void()> back;
  std::shared_ptr<View> shown;
  if (auto button = bar_->backButton(); button && button->isEnabled() && !button->isHidden()) {
    back = [button] { button->sendActionsForControlEvents(ControlEvent::TouchUpInside); };
    shown = button;
  } else if (const auto items = top->navigationItem()->leftBarButtonItems();
             items.size() == 1 && items.front()->isEnabled() && !items.front()->isSpace()) {
    back = [item = items.front()] { item->tap(); };
    shown = bar_->viewForItem(items.front());
  }
  auto window = shown ? shown->window() : nullptr;
  if (!back || !window) return false;
  const Point middle = shown->convertPointTo(shown->bounds().center(), window.get());
  // The topmost view at the control's middle must be the control or something inside it, otherwise
  // it is covered and the key is passed on.
  if (auto hit = window->hitTest(middle); !hit || (hit != shown && !hit->isDescendantOf(shown.get()))) return false;
  // Never dropped in silence: the screen stays with what was typed in it.
  if (top->isViewLoaded() && Window::holdsTypedText(*top->view())) return true;
  back();
  return true;
}

bool NavigationController::isPresentedOnTop() {
  // Presented itself, not shown inside a screen that is.
  auto window = isViewLoaded() ? view()->window() : nullptr;
  return window && window->rootViewController().get() != this && window->topPresentedViewController().get() == this;
}

// The top screen decides; an empty stack falls back to the base class.
unsigned NavigationController::supportedInterfaceOrientations() const {
  if (auto top = topViewController()) return top->supportedInterfaceOrientations();
  return ViewController::supportedInterfaceOrientations();
}

}  // namespace ui
