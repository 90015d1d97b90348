#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

namespace ui {

class NavigationController;
class NavigationItem;
class PopoverPresentationController;
class PresentationController;
class Storyboard;
class StoryboardSegue;
class View;

// 0 full screen, 1 page sheet, 2 form sheet, 3 current context, 4 custom, 5 over full screen,
// 6 over current context, 7 popover.
enum class ModalPresentationStyle { FullScreen = 0, PageSheet = 1, FormSheet = 2, CurrentContext = 3,
                                    Custom = 4, OverFullScreen = 5, OverCurrentContext = 6,
                                    Popover = 7, None = -1 };
enum class ModalTransitionStyle { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2, PartialCurl = 3 };
enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

// What a size transition (rotation) tells the controllers: run alongside and after it.
class TransitionCoordinator {
 public:
  explicit TransitionCoordinator(double duration) : duration_(duration) {}
  double transitionDuration() const { return duration_; }
  void animateAlongside(std::function<void(const TransitionCoordinator&)> animation,
                        std::function<void(const TransitionCoordinator&)> completion) {
    if (animation) alongside_.push_back(std::move(animation));
    if (completion) completions_.push_back(std::move(completion));
  }
  // The platform runs the transition: the alongside animations now, completions at its end.
  void run();

 private:
  double duration_;
  std::vector<std::function<void(const TransitionCoordinator&)>> alongside_;
  std::vector<std::function<void(const TransitionCoordinator&)>> completions_;
};

class TransitioningDelegate;

// A screen: a view loaded on demand, the appearance life cycle, children, presentation,
// navigation and segues.
class ViewController : public Responder {
 public:
  ViewController();
  ~ViewController() override;

  template <typename T = ViewController>
  std::shared_ptr<T> sharedAs() { return std::dynamic_pointer_cast<T>(weak_from_this().lock()); }
  // A stable name of the controller's type (page names, reports); subclasses may override.
  virtual std::string className() const;

  // --- the view
  std::shared_ptr<View> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view);
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void awakeFromNib() {}
  virtual void didReceiveMemoryWarning() {}

  // --- appearance (the platform calls these around transitions)
  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void viewWillDisappear(bool animated) { (void)animated; }
  virtual void viewDidDisappear(bool animated) { (void)animated; }
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  AppearanceState appearanceState() const { return appearance_; }
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  bool isMovingToParentViewController() const { return movingToParent_; }
  bool isMovingFromParentViewController() const { return movingFromParent_; }

  // Zero-height views at the top and the bottom of the content, to pin constraints to.
  std::shared_ptr<View> topLayoutGuide();
  std::shared_ptr<View> bottomLayoutGuide();

  // --- title and navigation item
  const std::string& title() const { return title_; }
  virtual void setTitle(std::string title);
  std::shared_ptr<NavigationItem> navigationItem();

  // --- containment
  std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  void addChildViewController(const std::shared_ptr<ViewController>& child);
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(const std::shared_ptr<ViewController>& parent);
  virtual void didMoveToParentViewController(const std::shared_ptr<ViewController>& parent);
  // Swaps two children's views in this controller's view (animated on the clock).
  void transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                  double duration, unsigned options, const std::function<void()>& animations,
                  std::function<void(bool)> completion);

  // --- navigation
  virtual std::shared_ptr<NavigationController> navigationController() const;

  // --- presentation
  void present(const std::shared_ptr<ViewController>& controller, bool animated,
               std::function<void()> completion = {});
  void dismiss(bool animated, std::function<void()> completion = {});
  // Runs after each dismissal has ended (its completion run): what waits for the screens to
  // settle (an alert in line) looks again then. Observers stay for the life of the process.
  static void addDismissalObserver(std::function<void()> observer);
  // What this controller (or the nearest ancestor) presents / is presented by.
  std::shared_ptr<ViewController> presentedViewController() const;
  std::shared_ptr<ViewController> presentingViewController() const;
  ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle s) { modalStyle_ = s; }
  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle s) { transitionStyle_ = s; }
  std::shared_ptr<TransitioningDelegate> transitioningDelegate() const { return transitioningDelegate_.lock(); }
  void setTransitioningDelegate(const std::shared_ptr<TransitioningDelegate>& d) { transitioningDelegate_ = d; }
  // The presentation controller while presented (made at presentation).
  std::shared_ptr<PresentationController> presentationController() const { return presentation_; }
  // Made on first use when the style is popover.
  std::shared_ptr<PopoverPresentationController> popoverPresentationController();
  Size preferredContentSize() const { return preferredContentSize_; }
  void setPreferredContentSize(Size s) { preferredContentSize_ = s; }
  bool definesPresentationContext() const { return definesContext_; }
  void setDefinesPresentationContext(bool d) { definesContext_ = d; }
  bool isModalInPopover() const { return modalInPopover_; }
  void setModalInPopover(bool m) { modalInPopover_ = m; }
  // An object the presenting controller keeps alive for as long as it presents this one
  // (an owner of this controller that nobody else need keep). Held weakly otherwise.
  void setKeepAliveWhilePresented(std::weak_ptr<void> object) { keepAlive_ = std::move(object); }
  const std::weak_ptr<void>& keepAliveWhilePresented() const { return keepAlive_; }

  // --- rotation and status bar
  virtual bool shouldAutorotate() const { return true; }
  virtual unsigned supportedInterfaceOrientations() const;
  virtual void viewWillTransitionToSize(Size size, TransitionCoordinator& coordinator);
  virtual void willRotateToInterfaceOrientation(InterfaceOrientation o, double duration) { (void)o; (void)duration; }
  virtual void willAnimateRotationToInterfaceOrientation(InterfaceOrientation o, double duration) { (void)o; (void)duration; }
  virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from) { (void)from; }
  virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
  void setNeedsStatusBarAppearanceUpdate();

  // --- storyboards and segues
  std::shared_ptr<Storyboard> storyboard() const { return storyboard_; }
  const std::string& storyboardIdentifier() const { return storyboardIdentifier_; }
  void setStoryboard(std::shared_ptr<Storyboard> storyboard, std::string identifier);
  // Performs the segue registered for this scene under the identifier (logs when none).
  void performSegue(const std::string& identifier, const std::shared_ptr<void>& sender = nullptr);
  virtual bool shouldPerformSegue(const std::string& identifier, const std::shared_ptr<void>& sender);
  virtual void prepareForSegue(StoryboardSegue& segue, const std::shared_ptr<void>& sender);
  // Something presented (an alert, a notice, a sheet) lies over the screens this one is shown
  // with: the person cannot see this screen nor act on it.
  bool isCoveredByPresentation() const;
  // Escape pressed while this screen is on top of its window. True when the screen took it: it
  // did what its own close or skip control does, or keeps what it holds (typed, unsent amounts).
  // By default a container hands it to the child it shows last (a navigation controller's top
  // screen) and a screen takes nothing; the window then closes what is presented
  // (Window::pressEscape).
  virtual bool escapePressed();
  // Unwinding: actions by name this controller handles.
  void addUnwindAction(const std::string& action, std::function<void(StoryboardSegue&)> handler);
  virtual bool canPerformUnwindSegueAction(const std::string& action,
                                           const std::shared_ptr<ViewController>& from,
                                           const std::shared_ptr<void>& sender);
  // Runs the unwind action on this controller.
  virtual void unwind(const std::string& action, StoryboardSegue& segue);
  // Searches up the presentation chain and navigation stacks for the controller that handles
  // the action, dismisses and pops to it, and runs its action; false when nobody does.
  bool performUnwind(const std::string& action, const std::shared_ptr<void>& sender = nullptr);

  // --- editing and responders
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated) { (void)animated; editing_ = editing; }
  std::shared_ptr<Responder> nextResponder() const override;

  // Called by the platform after the view's layout (around layoutSubviews of the view).
  void notifyLayout();

 private:
  friend class NavigationController;
  friend class PresentationController;
  friend class Presentation;
  std::shared_ptr<ViewController> presentationHost();
  void forwardAppearance(bool appearing, bool animated, bool begin);

  std::shared_ptr<View> view_;
  std::shared_ptr<View> topGuide_;
  std::shared_ptr<View> bottomGuide_;
  std::string title_;
  std::shared_ptr<NavigationItem> navigationItem_;
  std::weak_ptr<ViewController> parent_;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  std::shared_ptr<void> presentedKeepAlive_;
  std::weak_ptr<void> keepAlive_;
  std::weak_ptr<ViewController> presenting_;
  std::shared_ptr<PresentationController> presentation_;
  std::shared_ptr<PopoverPresentationController> popover_;
  std::weak_ptr<TransitioningDelegate> transitioningDelegate_;
  ModalPresentationStyle modalStyle_ = ModalPresentationStyle::FullScreen;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
  Size preferredContentSize_;
  bool definesContext_ = false;
  bool modalInPopover_ = false;
  AppearanceState appearance_ = AppearanceState::Disappeared;
  bool appearanceAnimated_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  bool movingToParent_ = false;
  bool movingFromParent_ = false;
  bool editing_ = false;
  bool loadingView_ = false;
  std::shared_ptr<Storyboard> storyboard_;
  std::string storyboardIdentifier_;
  std::map<std::string, std::function<void(StoryboardSegue&)>> unwindActions_;
};

}  // namespace ui
