/*
 * Takes a screen from the first use of its view, through appearing and disappearing, to being
 * contained in or shown over other screens. The view is built on first request, and appearance
 * moves through four states by paired begin and end calls that are passed on to children whose
 * views lie inside this one. Presentations are recorded on the root of the parent chain, so every
 * controller of one tree shares a single presentation slot and lookups walk up the parents.
 * Presenting and dismissing both set the links, begin the appearance changes, animate or wait, and
 * then run one closing step. Unwinding searches outwards through stacks, parents and presenters,
 * then dismisses and pops back to the controller it found.
 */
#include "platform/ui/ViewController.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/PresentationEvents.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

void TransitionCoordinator::run() {
  for (auto& a : alongside_) a(*this);
  // Copied only after the alongside blocks have run, so a completion registered up to that point
  // is still included.
  auto completions = completions_;
  if (duration_ <= 0) {
    for (auto& c : completions) c(*this);
    return;
  }
  // The delayed callback works on copies, so the coordinator itself need not outlive this call.
  auto self = *this;
  foundation::RunLoop::main().postAfter(duration_, [self, completions] {
    for (auto& c : completions) c(self);
  });
}

ViewController::ViewController() = default;

ViewController::~ViewController() {
  // Others may share the view and keep it longer than the controller, so its link back is cleared
  // here.
  if (view_) view_->viewController_.reset();
}

// The name comes from the run-time type, so a subclass reports its own. When demangling fails the
// raw name is used, and the namespace is cut at the last "::": "ui::ViewController" gives
// "ViewController".
std::string ViewController::className() const {
  int status = 0;
  const char* mangled = typeid(*this).name();
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  // The demangler allocates its result with malloc and leaves it to the caller to free. The text
  // has been copied into name by now, and freeing null does nothing.
  std::free(demangled);
  if (auto pos = name.rfind("::"); pos != std::string::npos) name = name.substr(pos + 2);
  return name;
}

// --- view

std::shared_ptr<View> ViewController::view() {
  // loadingView_ stops recursion: a loadView that asks for view() gets whatever is set so far,
  // possibly null, instead of starting a second load.
  if (!view_ && !loadingView_) {
    loadingView_ = true;
    loadView();
    // An override of loadView may set no view; a plain one of the screen's size then stands in, so
    // viewDidLoad has a view to work with.
    if (!view_) setView(std::make_shared<View>(Application::shared().screenBounds()));
    loadingView_ = false;
    viewDidLoad();
  }
  return view_;
}

// Keeps the two links in step: the old view forgets this controller before the new one learns of
// it. The link back is weak, and it stays empty when no shared pointer owns the controller yet, as
// in a constructor.
void ViewController::setView(std::shared_ptr<View> view) {
  if (view_) view_->viewController_.reset();
  view_ = std::move(view);
  if (view_) view_->viewController_ = std::static_pointer_cast<ViewController>(weak_from_this().lock());
}

void ViewController::loadView() {
  setView(std::make_shared<View>(Application::shared().screenBounds()));
}

void ViewController::notifyLayout() {}

// A hidden view of no height along the top edge, made on first request, which also loads the main
// view. The flexible bottom margin keeps it at the top when the height changes, and index 0 puts
// it behind the other subviews.
std::shared_ptr<View> ViewController::topLayoutGuide() {
  if (!topGuide_) {
    auto v = view();
    topGuide_ = std::make_shared<View>(Rect(0, 0, v->bounds().width(), 0));
    topGuide_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleBottomMargin);
    topGuide_->setHidden(true);
    topGuide_->setUserInteractionEnabled(false);
    v->insertSubview(topGuide_, 0);
  }
  return topGuide_;
}

std::shared_ptr<View> ViewController::bottomLayoutGuide() {
  if (!bottomGuide_) {
    auto v = view();
    // The bottom guide starts at the full height: in a view of 320 by 480 its frame is (0, 480,
    // 320, 0). The flexible top margin then lets it follow the bottom edge.
    bottomGuide_ = std::make_shared<View>(Rect(0, v->bounds().height(), v->bounds().width(), 0));
    bottomGuide_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    bottomGuide_->setHidden(true);
    bottomGuide_->setUserInteractionEnabled(false);
    v->insertSubview(bottomGuide_, 0);
  }
  return bottomGuide_;
}

// --- appearance

void ViewController::forwardAppearance(bool appearing, bool animated, bool begin) {
  if (!shouldAutomaticallyForwardAppearanceMethods() || !view_) return;
  // Walks a copy, because a child's appearance callbacks may add or remove children.
  for (auto& child : std::vector<std::shared_ptr<ViewController>>(children_)) {
    // Children without a loaded view are passed over rather than made to load one.
    if (!child->isViewLoaded()) continue;
    auto cv = child->view_;
    // A child whose view is not inside this controller's view is not on show with it, so its
    // appearance is left alone.
    if (!(cv.get() == view_.get() || cv->isDescendantOf(view_.get()))) continue;
    if (begin) child->beginAppearanceTransition(appearing, animated);
    else child->endAppearanceTransition();
  }
}

// A repeated call in the same direction returns early, so neither this controller nor its children
// are told twice. A call in the opposite direction is accepted in mid-transition: from Appearing
// it goes straight to Disappearing, and viewDidAppear is then never called for that round.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  if (appearing) {
    if (appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared) return;
    // Loads the view first, so that viewDidLoad comes before viewWillAppear.
    view();
    appearance_ = AppearanceState::Appearing;
    appearanceAnimated_ = animated;
    viewWillAppear(animated);
  } else {
    if (appearance_ == AppearanceState::Disappearing || appearance_ == AppearanceState::Disappeared) return;
    appearance_ = AppearanceState::Disappearing;
    appearanceAnimated_ = animated;
    viewWillDisappear(animated);
  }
  forwardAppearance(appearing, animated, true);
}

// Completes whichever transition was begun, with the animated flag remembered from its start. In a
// settled state it does nothing, so an extra call is harmless.
void ViewController::endAppearanceTransition() {
  if (appearance_ == AppearanceState::Appearing) {
    appearance_ = AppearanceState::Appeared;
    viewDidAppear(appearanceAnimated_);
    forwardAppearance(true, appearanceAnimated_, false);
    // Cleared only after the callbacks, so that viewDidAppear and the children's callbacks can
    // still tell why the screen appeared.
    beingPresented_ = false;
    movingToParent_ = false;
  } else if (appearance_ == AppearanceState::Disappearing) {
    appearance_ = AppearanceState::Disappeared;
    viewDidDisappear(appearanceAnimated_);
    forwardAppearance(false, appearanceAnimated_, false);
    beingDismissed_ = false;
    movingFromParent_ = false;
  }
}

// --- title and item

void ViewController::setTitle(std::string title) {
  title_ = title;
  navigationItem()->setTitle(std::move(title));
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
  if (!navigationItem_) {
    navigationItem_ = std::make_shared<NavigationItem>();
    navigationItem_->setTitle(title_);
  }
  return navigationItem_;
}

// --- containment

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  if (!child || child.get() == this) return;
  auto self = sharedAs<ViewController>();
  // Adding a child again to the parent it already has changes nothing, not even its place in the
  // list.
  if (child->parent_.lock() == self) return;
  child->removeFromParentViewController();
  // The child hears of the move while parent_ is still unset. Neither its view nor
  // didMoveToParentViewController is dealt with here; both are left to the caller.
  child->willMoveToParentViewController(self);
  child->parent_ = self;
  child->movingToParent_ = true;
  children_.push_back(child);
}

void ViewController::removeFromParentViewController() {
  auto parent = parent_.lock();
  if (!parent) return;
  // Holds the child alive: the parent's list may have the last other reference, and erasing it
  // would destroy the object in mid-call.
  auto self = sharedAs<ViewController>();
  movingFromParent_ = true;
  auto& list = parent->children_;
  list.erase(std::remove(list.begin(), list.end(), self), list.end());
  parent_.reset();
  // A child taken off a navigation stack this way leaves the stack.
  if (auto nav = std::dynamic_pointer_cast<NavigationController>(parent)) nav->childWasRemoved(self);
  didMoveToParentViewController(nullptr);
}

void ViewController::willMoveToParentViewController(const std::shared_ptr<ViewController>&) {}
void ViewController::didMoveToParentViewController(const std::shared_ptr<ViewController>&) {}

void ViewController::transition(const std::shared_ptr<ViewController>& from,
                                const std::shared_ptr<ViewController>& to, double duration,
                                unsigned options, const std::function<void()>& animations,
                                std::function<void(bool)> completion) {
  if (!from || !to) return;
  // The new view goes where the old one is, or into this controller's own view when the old one is
  // in no hierarchy.
  auto container = from->isViewLoaded() ? from->view()->superview() : nullptr;
  if (!container) container = view();
  // Read once and captured, so that each begin call gets its matching end call even if this
  // controller's own state changes during the animation.
  const bool visible = appearance_ == AppearanceState::Appeared;
  if (visible) {
    from->beginAppearanceTransition(false, duration > 0);
    to->beginAppearanceTransition(true, duration > 0);
  }
  container->addSubview(to->view());
  auto fromView = from->view();
  auto done = [from, to, fromView, visible, completion](bool finished) {
    fromView->removeFromSuperview();
    if (visible) {
      from->endAppearanceTransition();
      to->endAppearanceTransition();
    }
    if (completion) completion(finished);
  };
  View::animate(duration, 0, options, animations, done);
}

// --- navigation

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  // The search starts at the parent, so a navigation controller does not find itself, and with
  // nested ones the nearest wins.
  for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
  }
  return nullptr;
}

// --- presentation

std::shared_ptr<ViewController> ViewController::presentationHost() {
  // Climbs to the root of the parent chain. If a root holds a navigation controller that holds a
  // detail screen, a presentation from the detail screen is recorded on the root.
  auto host = sharedAs<ViewController>();
  while (auto p = host->parent_.lock()) host = p;
  return host;
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
  // The link is normally stored on the root, so a child finds it by asking each parent in turn.
  for (const ViewController* vc = this; vc;) {
    if (vc->presented_) return vc->presented_;
    auto parent = vc->parent_.lock();
    vc = parent.get();
  }
  return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
  // Only the presented controller itself has presenting_ set; a child inside it gets the answer
  // from that ancestor.
  for (const ViewController* vc = this; vc;) {
    if (auto p = vc->presenting_.lock()) return p;
    auto parent = vc->parent_.lock();
    vc = parent.get();
  }
  return nullptr;
}

std::shared_ptr<PopoverPresentationController> ViewController::popoverPresentationController() {
  // An object is made only while the style is Popover. With another style the caller gets the one
  // made earlier, or null if there was none.
  if (modalStyle_ != ModalPresentationStyle::Popover) return popover_;
  if (!popover_) popover_ = std::make_shared<PopoverPresentationController>(sharedAs<ViewController>(), nullptr);
  return popover_;
}

namespace {

// A static inside a function is built on first use, so registering works even during the start-up
// of other static objects.
std::vector<std::function<void()>>& dismissalObservers() {
  static std::vector<std::function<void()>> observers;
  return observers;
}

}  // namespace

// Nothing takes an observer out again, so whatever it captures must stay valid until the program
// ends. Empty functions are ignored here, since calling one would throw.
void ViewController::addDismissalObserver(std::function<void()> observer) {
  if (observer) dismissalObservers().push_back(std::move(observer));
}

// Runs presentations and dismissals.
class Presentation {
 public:
  // Seconds before an animated presentation or dismissal that has no animator of its own counts as
  // finished.
  static constexpr double kDuration = 0.3;

  // Refusals log a warning and return before anything is changed, and the completion is not
  // called. After the checks, the presentation controller and final style are chosen, the links
  // set, the container put in the window, and the appearance calls begun; finish closes them.
  static void present(const std::shared_ptr<ViewController>& source,
                      const std::shared_ptr<ViewController>& vc, bool animated,
                      std::function<void()> completion) {
    auto host = source->presentationHost();
    if (host->presented_) {
      foundation::Log::warning("Attempt to present ", vc->className(), " on ", host->className(),
                               " which is already presenting ", host->presented_->className());
      return;
    }
    // A controller can be in one place only: one that is already presented or has a parent is
    // turned down.
    if (vc->presenting_.lock() || vc->parent_.lock()) {
      foundation::Log::warning("Attempt to present ", vc->className(), " which is already shown");
      return;
    }
    // The host's view is not loaded just to find its window; the key window serves instead.
    auto window = host->isViewLoaded() ? host->view()->window() : nullptr;
    if (!window) window = Application::shared().keyWindow();
    if (!window) {
      foundation::Log::warning("Attempt to present ", vc->className(), " on ", host->className(),
                               " whose view is not in a window");
      return;
    }
    std::shared_ptr<PresentationController> pc;
    auto style = vc->modalPresentationStyle();
    const bool phone = !Application::shared().isPad();
    auto td = vc->transitioningDelegate();
    if (style == ModalPresentationStyle::Custom && td) pc = td->presentationController(vc, host, source);
    if (!pc && style == ModalPresentationStyle::Popover) {
      auto pop = vc->popoverPresentationController();
      // The pop-over object may have been made before anyone knew who would present it, so the
      // host is filled in now, before its delegate is asked anything.
      pop->presenting_ = host;
      pc = pop;
      if (auto d = pop->delegate()) d->prepareForPopoverPresentation(*pop);
      if (phone) {
        // On a phone a pop-over without a delegate becomes full screen. A delegate that answers
        // None keeps it a pop-over, and one that answers FormSheet is turned to FullScreen by the
        // phone check below.
        auto adapted = pop->delegate() ? pop->delegate()->adaptivePresentationStyle(*pop)
                                       : ModalPresentationStyle::FullScreen;
        style = adapted == ModalPresentationStyle::None ? ModalPresentationStyle::Popover : adapted;
      }
    }
    if (!pc) pc = std::make_shared<PresentationController>(vc, host);
    if (phone && (style == ModalPresentationStyle::PageSheet || style == ModalPresentationStyle::FormSheet)) {
      style = ModalPresentationStyle::FullScreen;
    }
    // This is the style after adaptation and may differ from the controller's own setting. Tap
    // handling and the focus check go by this one.
    pc->style_ = style;
    vc->presentation_ = pc;
    host->presented_ = vc;
    // Turns the weak reference into a strong one for as long as the presentation lasts; dismissal
    // releases it.
    host->presentedKeepAlive_ = vc->keepAlive_.lock();
    vc->presenting_ = host;
    // The links and this flag are set before the view is asked for, so viewDidLoad can already
    // rely on them.
    vc->beingPresented_ = true;

    auto container = std::make_shared<ContainerView>(window->bounds(), pc);
    container->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    // The presentation controller owns the container, which refers back only weakly, so the two do
    // not keep each other alive.
    pc->container_ = container;
    // A sheet leaves the screen behind it visible but dimmed, so it reads as in front.
    if (style == ModalPresentationStyle::FormSheet || style == ModalPresentationStyle::PageSheet) {
      container->setBackgroundColor(Color::white(0, 0.4));
    }
    window->addSubview(container);
    foundation::NotificationCenter::defaultCenter().post(kPresentationDidBeginNotification);
    pc->presentationTransitionWillBegin();
    auto presentedView = vc->view();
    presentedView->setFrame(pc->frameOfPresentedViewInContainerView());
    const bool removes = pc->shouldRemovePresentersView();
    auto covered = removes ? topVisible(host) : nullptr;

    vc->beginAppearanceTransition(true, animated);
    if (covered) covered->beginAppearanceTransition(false, animated);
    auto finish = [vc, covered, pc, completion](bool) {
      // The covered view is hidden, not removed, so it keeps its place in the hierarchy and
      // dismissal only has to show it again.
      if (covered && covered->isViewLoaded()) covered->view()->setHidden(true);
      if (covered) covered->endAppearanceTransition();
      vc->endAppearanceTransition();
      pc->presentationTransitionDidEnd(true);
      // Comes last, so a field that the new screen focused in viewDidAppear is already first
      // responder and is recognised as its own.
      resignFocusCoveredBy(*vc, *pc);
      if (completion) completion();
    };
    auto animator = td ? td->animationControllerForPresented(vc, host, source) : nullptr;
    // With an animator the presented view is not added to the container here, and finish waits for
    // the context's onComplete.
    if (animator) {
      auto ctx = std::make_shared<TransitionContext>();
      ctx->container = container;
      ctx->from = host;
      ctx->to = vc;
      ctx->presenting = true;
      ctx->animated = animated;
      ctx->presentedFinalFrame = presentedView->frame();
      ctx->onComplete = [finish, ctx](bool done) { finish(done); };
      animator->animateTransition(*ctx);
      return;
    }
    // Without an animator the view is in its final place at once; animated only puts off the
    // closing step.
    container->addSubview(presentedView);
    if (animated) {
      foundation::RunLoop::main().postAfter(kDuration, [finish] { finish(true); });
    } else {
      finish(true);
    }
  }

  // What the source's tree presents goes first; otherwise the source's own presentation ends. If A
  // presents B and B presents C, a call on B dismisses C, and so does a call on C. With nothing to
  // dismiss the completion still runs.
  static void dismiss(const std::shared_ptr<ViewController>& source, bool animated,
                      std::function<void()> completion) {
    std::shared_ptr<ViewController> host;
    if (source->presentationHost()->presented_) host = source->presentationHost();
    else host = source->presentingViewController();
    if (!host || !host->presented_) {
      if (completion) completion();
      return;
    }
    auto vc = host->presented_;
    // Whatever the presented controller presents goes first, without animation.
    if (vc->presented_) dismiss(vc, false, {});
    auto pc = vc->presentation_;
    vc->beingDismissed_ = true;
    const bool removes = pc && pc->shouldRemovePresentersView();
    auto covered = removes ? topVisible(host) : nullptr;
    vc->beginAppearanceTransition(false, animated);
    if (covered) {
      // Shown again before the transition, so that it is in sight while the upper screen leaves.
      if (covered->isViewLoaded()) covered->view()->setHidden(false);
      covered->beginAppearanceTransition(true, animated);
    }
    if (pc) pc->dismissalTransitionWillBegin();
    auto finish = [host, vc, covered, pc, completion](bool) {
      // Two dismissals may overlap within the 0.3 seconds. The first to finish clears presented_,
      // and the second stops here without running its completion.
      if (host->presented_ != vc) return;
      if (pc && pc->container_) pc->container_->removeFromSuperview();
      if (vc->isViewLoaded()) vc->view()->removeFromSuperview();
      // The links are cleared before the callbacks, so viewDidDisappear or the completion can
      // present something new from the same host.
      host->presented_.reset();
      auto keepAlive = std::move(host->presentedKeepAlive_);  // released when this step ends
      host->presentedKeepAlive_.reset();
      vc->presenting_.reset();
      vc->presentation_.reset();
      vc->endAppearanceTransition();
      if (covered) covered->endAppearanceTransition();
      if (pc) {
        pc->dismissalTransitionDidEnd(true);
        // Released only after dismissalTransitionDidEnd, which may still use the container.
        pc->container_.reset();
      }
      if (completion) completion();
      // Runs over a copy, since an observer may register another one. Observers follow the
      // completion, so they see anything it has already presented.
      for (const auto& observer : std::vector<std::function<void()>>(dismissalObservers())) observer();
      foundation::NotificationCenter::defaultCenter().post(kPresentationDidEndNotification);
    };
    auto td = vc->transitioningDelegate();
    auto animator = td ? td->animationControllerForDismissed(vc) : nullptr;
    // An animator needs the container as its stage, so without a presentation controller the plain
    // path is taken.
    if (animator && pc) {
      auto ctx = std::make_shared<TransitionContext>();
      ctx->container = pc->container_;
      ctx->from = vc;
      ctx->to = host;
      ctx->presenting = false;
      ctx->animated = animated;
      ctx->presentedFinalFrame = vc->view()->frame();
      ctx->onComplete = [finish, ctx](bool done) { finish(done); };
      animator->animateTransition(*ctx);
      return;
    }
    if (animated) {
      foundation::RunLoop::main().postAfter(kDuration, [finish] { finish(true); });
    } else {
      finish(true);
    }
  }

 private:
  // A screen shown over the whole window takes the keys from what it covers: a field behind it
  // that still has the focus gives it up, and its keyboard goes with it (a field of the new
  // screen, or of one shown over it since, keeps the focus it took). The "over" styles (alerts,
  // overlays) and popovers leave the screen behind in sight, and its field keeps the focus.
  static void resignFocusCoveredBy(ViewController& vc, PresentationController& pc) {
    if (pc.style_ == ModalPresentationStyle::OverFullScreen || pc.style_ == ModalPresentationStyle::OverCurrentContext ||
        pc.style_ == ModalPresentationStyle::Popover) {
      return;
    }
    // A first responder that is not a view gives null here and is left alone.
    auto focused = std::dynamic_pointer_cast<View>(Application::shared().firstResponder());
    auto container = pc.container_;
    if (!focused || !container || !vc.isViewLoaded()) return;
    auto window = container->window();
    // Focus in another window, or inside the new container, is not covered by it.
    if (!window || focused->window() != window || focused->isDescendantOf(container.get())) return;
    auto view = vc.view();
    // The new view must cover the whole window, measured in window coordinates. In a window of
    // 1024 by 768, a sheet of 540 by 620 does not, so the field behind it keeps the focus.
    if (view->isHidden() || !view->convertRectTo(view->bounds(), window.get()).contains(window->bounds())) return;
    // In front of the new screen (a later presentation): not covered.
    const auto& layers = window->subviews();
    // Finds the window's direct subview that holds v and gives its index; a higher index is nearer
    // the front. With the main view at 0 and the container at 1, a field in the main view gives up
    // the focus, while one in a later container at 2 keeps it.
    auto rank = [&](const std::shared_ptr<View>& v) {
      auto top = v;
      while (top->superview() && top->superview() != window) top = top->superview();
      return std::find(layers.begin(), layers.end(), top) - layers.begin();
    };
    if (rank(focused) > rank(container)) return;
    focused->resignFirstResponder();
  }

  // The controller whose view shows under a new full-screen presentation.
  static std::shared_ptr<ViewController> topVisible(const std::shared_ptr<ViewController>& host) {
    // The host is the root of its parent chain, so hiding its view also hides the children shown
    // inside it.
    return host;
  }

  // Refits the presented view at each layout, so a change of window size reaches it, and turns
  // taps outside it into a way out.
  class ContainerView : public View {
   public:
    ContainerView(const Rect& frame, const std::shared_ptr<PresentationController>& pc)
        : View(frame), pc_(pc) {}
    void layoutSubviews() override {
      auto pc = pc_.lock();
      if (!pc) return;
      pc->containerViewWillLayoutSubviews();
      if (auto v = pc->presentedView()) {
        // An animator may have placed the view inside a wrapper of its own; its frame is then not
        // the container's to set.
        if (v->superview().get() == this) v->setFrame(pc->frameOfPresentedViewInContainerView());
      }
      pc->containerViewDidLayoutSubviews();
    }
    // The container lies over the whole window: a tap on it is a tap outside what it shows. A
    // pop-over goes as its delegate allows, or as Escape takes it while it holds typed text; a
    // sheet on the dimmed screen goes as Escape takes it (through the way out it offers, never
    // dropping typed text).
    void touchesBegan(const Touch& touch) override {
      down_ = touch.view().get() == this;
      View::touchesBegan(touch);
    }
    void touchesEnded(const Touch& touch) override {
      View::touchesEnded(touch);
      // The touch must have begun on the container too, so a drag from the sheet to the outside
      // does not close it. The exchange clears the flag whatever the outcome.
      if (!std::exchange(down_, false) || touch.view().get() != this) return;
      auto pc = pc_.lock();
      auto presented = pc ? pc->presentedViewController() : nullptr;
      // A screen already leaving, or one that has presented another, does not react to the tap.
      if (!presented || presented->isBeingDismissed() || presented->presentedViewController()) return;
      const auto style = pc->presentationStyle();
      if (style == ModalPresentationStyle::Popover) {
        if (auto popover = std::dynamic_pointer_cast<PopoverPresentationController>(pc)) popover->tapOutside();
      } else if (style == ModalPresentationStyle::FormSheet || style == ModalPresentationStyle::PageSheet) {
        // Escape acts on the window as a whole, so it is sent only while this sheet is the topmost
        // presentation.
        if (auto w = window(); w && w->topPresentedViewController() == presented) w->pressEscape();
      }
    }
    void touchesCancelled(const Touch& touch) override {
      down_ = false;
      View::touchesCancelled(touch);
    }

   private:
    std::weak_ptr<PresentationController> pc_;
    bool down_ = false;
  };
};

void ViewController::present(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion) {
  if (!controller) return;
  Presentation::present(sharedAs<ViewController>(), controller, animated, std::move(completion));
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
  Presentation::dismiss(sharedAs<ViewController>(), animated, std::move(completion));
}

// --- rotation and status bar

unsigned ViewController::supportedInterfaceOrientations() const {
  return Application::shared().isPad() ? OrientationMask::All : OrientationMask::AllButUpsideDown;
}

void ViewController::viewWillTransitionToSize(Size size, TransitionCoordinator& coordinator) {
  // The list is walked in place, so an override must not add or remove children during this call.
  // An override that leaves out the base call cuts off its children and the screen it presents.
  for (auto& child : children_) child->viewWillTransitionToSize(size, coordinator);
  if (presented_) presented_->viewWillTransitionToSize(size, coordinator);
}

void ViewController::setNeedsStatusBarAppearanceUpdate() {
  Application::shared().noteStatusBarAppearanceUpdate();
  Application::shared().setStatusBarStyle(preferredStatusBarStyle());
}

// --- storyboards and segues

void ViewController::setStoryboard(std::shared_ptr<Storyboard> storyboard, std::string identifier) {
  storyboard_ = std::move(storyboard);
  storyboardIdentifier_ = std::move(identifier);
}

bool ViewController::shouldPerformSegue(const std::string&, const std::shared_ptr<void>&) { return true; }
void ViewController::prepareForSegue(StoryboardSegue&, const std::shared_ptr<void>&) {}

void ViewController::performSegue(const std::string& identifier, const std::shared_ptr<void>& sender) {
  if (!storyboard_) {
    foundation::Log::error(className(), " has no segue with identifier '", identifier, "'");
    return;
  }
  storyboard_->performSegue(sharedAs<ViewController>(), identifier, sender);
}

void ViewController::addUnwindAction(const std::string& action, std::function<void(StoryboardSegue&)> handler) {
  // Registering the same action again replaces the earlier handler.
  unwindActions_[action] = std::move(handler);
}

bool ViewController::isCoveredByPresentation() const {
  // What this screen or one it is shown in presents.
  return presentedViewController() != nullptr;
}

bool ViewController::escapePressed() {
  // A copy: the child may change the children as it acts.
  const auto children = children_;
  // Only the last child is asked, such as the top of a navigation stack. A controller without
  // children answers false, leaving the key to others.
  return !children.empty() && children.back()->escapePressed();
}

bool ViewController::canPerformUnwindSegueAction(const std::string& action, const std::shared_ptr<ViewController>&,
                                                 const std::shared_ptr<void>&) {
  // An action with an empty handler counts as well: the unwind then returns to this screen and
  // calls nothing.
  return unwindActions_.count(action) > 0;
}

void ViewController::unwind(const std::string& action, StoryboardSegue& segue) {
  auto it = unwindActions_.find(action);
  if (it != unwindActions_.end() && it->second) it->second(segue);
}

// Returns false with nothing changed when no controller takes the action. Otherwise whatever
// covers the target is dismissed, its navigation stack is popped back to it, and its handler runs.
bool ViewController::performUnwind(const std::string& action, const std::shared_ptr<void>& sender) {
  auto self = sharedAs<ViewController>();
  // Candidates from the source outwards: its navigation stack, then what presents it, and so on.
  std::shared_ptr<ViewController> target;
  // Each round tries the navigation stack from the top down, then the parents, then the presenter,
  // and moves on to the presenter. The nearest match wins, and the loop ends when nothing presents
  // the current controller.
  for (auto vc = self; vc && !target;) {
    if (auto nav = vc->navigationController()) {
      auto stack = nav->viewControllers();
      for (auto it = stack.rbegin(); it != stack.rend() && !target; ++it) {
        // The source is skipped, since unwinding to itself would lead nowhere.
        if (*it != self && (*it)->canPerformUnwindSegueAction(action, self, sender)) target = *it;
      }
    }
    for (auto p = vc->parentViewController(); p && !target; p = p->parentViewController()) {
      if (p->canPerformUnwindSegueAction(action, self, sender)) target = p;
    }
    if (target) break;
    auto host = vc->presentationHost();
    auto presenter = host->presentingViewController();
    if (presenter && presenter->canPerformUnwindSegueAction(action, self, sender)) target = presenter;
    vc = presenter;
    if (vc && !target) {
      // Look into the presenter's own navigation stack and children next round.
      if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) {
        // The search for a navigation controller begins at the parent, so starting from the
        // controller itself would miss its own stack. Starting from its top screen includes it.
        if (auto top = nav->topViewController()) vc = top;
      }
    }
  }
  if (!target) return false;
  StoryboardSegue segue(action, self, target);
  if (target->presentedViewController()) target->dismiss(true);
  if (auto nav = target->navigationController()) nav->popToViewController(target, true);
  // Runs straight away, without waiting for the animated dismissal, so the source's view may still
  // be on screen.
  target->unwind(action, segue);
  return true;
}

std::shared_ptr<Responder> ViewController::nextResponder() const {
  // Reads view_ directly, so that passing an event on does not load a view. A controller whose
  // view is in no hierarchy hands over to its presenter, or else to its parent.
  if (view_) {
    if (auto s = view_->superview()) return s;
  }
  if (auto p = presenting_.lock()) return p;
  return parent_.lock();
}

}  // namespace ui
