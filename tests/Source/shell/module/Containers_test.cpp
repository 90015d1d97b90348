/*
 * Checks how screens are contained and pushed: a container that swaps children through storyboard
 * segues, two push segues that differ in animation, navigation controllers that set up their bar,
 * and searches of a navigation stack. The fixture registers scenes and segues, makeContainer()
 * loads the container from them, and showing it in a window triggers its default segue. Children
 * write to the shared event log and fades land in the Animator's records, so the tests read both
 * and move time on with advance(). The idiom parameter runs each test as a phone and as a tablet.
 */
#include <gmock/gmock.h>

#include "ModuleTestSupport.h"
#include "Source/shell/module/KVContainerSwitchSegue.h"
#include "Source/shell/module/KVContainerViewController.h"
#include "Source/shell/module/KVCustomSegue.h"
#include "Source/shell/module/KVNoAnimationPushSegue.h"
#include "Source/shell/module/KVOrientedNavigationController.h"
#include "Source/shell/module/MTDetailViewNavigationController.h"
#include "Source/shell/module/UIViewControllerStack.h"
#include "platform/ui/Animator.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace module_test {
namespace {

using ::testing::ElementsAre;

// A child that records when it is told about its parent.
class ChildScreen : public KVViewController {
 public:
  ChildScreen(std::string name, EventLog log) : name_(std::move(name)), log_(std::move(log)) {}
  std::string className() const override { return name_; }
  // A null parent means the child was taken out, so this one hook logs both directions:
  // "First.movedIn" or "First.movedOut".
  void didMoveToParentViewController(const std::shared_ptr<ui::ViewController>& parent) override {
    log_->push_back(name_ + (parent ? ".movedIn" : ".movedOut"));
  }

 private:
  std::string name_;
  EventLog log_;
};
class OtherScreen : public KVViewController {};

class ContainerTest : public ModuleIdiomTest {
 protected:
  void SetUp() override {
    ModuleIdiomTest::SetUp();
    // Recording has to be on before a container is shown, because expectFadeIn() finds its
    // evidence in the recorded animations.
    ui::Animator::shared().setRecording(true);
    // The scene factories capture this handle instead of the fixture, and what the children write
    // through it still shows up in `events`.
    auto log = events;
    ui::Storyboard::registerScene(
        "Container", "container",
        [] {
          auto container = std::make_shared<KVContainerViewController>();
          container->setDefaultSegueIdentifier("embedFirst");
          return container;
        },
        true);
    ui::Storyboard::registerScene("Container", "first", [log] { return std::make_shared<ChildScreen>("First", log); });
    ui::Storyboard::registerScene("Container", "second", [log] { return std::make_shared<ChildScreen>("Second", log); });
    ui::Storyboard::registerSegue("Container", "container", "embedFirst", KVContainerSwitchSegue::segueTo("first"));
    ui::Storyboard::registerSegue("Container", "container", "showSecond", KVContainerSwitchSegue::segueTo("second"));
  }
  // Loading the container through its storyboard, rather than constructing it, ties it to the
  // segues registered for its scene.
  std::shared_ptr<KVContainerViewController> makeContainer() {
    return std::dynamic_pointer_cast<KVContainerViewController>(
        ui::Storyboard::named("Container")->instantiateInitialViewController());
  }
  static bool moved(const EventLog& log, const std::string& entry) {
    return std::find(log->begin(), log->end(), entry) != log->end();
  }
  // Keeps the parent changes in order and drops the other entries that the shared log can hold,
  // such as page reports.
  std::vector<std::string> moves() const {
    std::vector<std::string> found;
    for (const auto& e : *events) {
      if (e.find(".moved") != std::string::npos) found.push_back(e);
    }
    return found;
  }
  // The view's alpha was animated from 0 over 0.3 s, easing out.
  static void expectFadeIn(const std::shared_ptr<ui::View>& view) {
    // Without this flag the loop would pass in silence when no record matches the view.
    bool found = false;
    for (const auto& record : ui::Animator::shared().records()) {
      if (record.view.lock() != view || record.property != "alpha") continue;
      found = true;
      EXPECT_EQ(record.duration, 0.3);
      EXPECT_EQ(record.delay, 0);
      EXPECT_EQ(record.options, ui::AnimationOption::CurveEaseOut);
    }
    EXPECT_TRUE(found);
    // The property holds its final value as soon as the animation is set up: callers check this
    // before they advance the clock.
    EXPECT_EQ(view->alpha(), 1);
  }
};

TEST_P(ContainerTest, TheDefaultSegueBringsInTheFirstChildAndTheSwitchSegueReplacesIt) {
  auto container = makeContainer();
  auto window = showWindow(container);
  auto first = std::dynamic_pointer_cast<ChildScreen>(container->currentViewController());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->parentViewController(), container);
  EXPECT_EQ(first->view()->superview(), container->container());
  EXPECT_EQ(first->view()->frame(), container->container()->bounds());
  expectFadeIn(first->view());
  EXPECT_FALSE(moved(events, "First.movedIn")) << "told only after the fade";
  advance(0.3);
  EXPECT_TRUE(moved(events, "First.movedIn"));

  events->clear();
  container->performSegue("showSecond");
  auto second = std::dynamic_pointer_cast<ChildScreen>(container->currentViewController());
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  // The old child leaves before the new one fades in.
  EXPECT_FALSE(first->parentViewController());
  EXPECT_FALSE(first->view()->superview());
  EXPECT_THAT(container->childViewControllers(), ElementsAre(second));
  expectFadeIn(second->view());
  EXPECT_THAT(moves(), ElementsAre("First.movedOut"));
  // The fade lasts 0.3 s. After 0.29 s the new child must not have been told yet; the next 0.01 s
  // completes the fade and brings "Second.movedIn".
  advance(0.29);
  EXPECT_THAT(moves(), ElementsAre("First.movedOut"));
  advance(0.01);
  EXPECT_THAT(moves(), ElementsAre("First.movedOut", "Second.movedIn"));

  // Rotating gives the child the container's bounds.
  second->view()->setFrame({0, 0, 10, 10});
  container->willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft, 0.3);
  EXPECT_EQ(second->view()->frame(), container->container()->bounds());
}

TEST_P(ContainerTest, AContainerThatAlreadyHasAChildDoesNotPerformItsDefaultSegue) {
  auto container = makeContainer();
  auto restored = std::make_shared<OtherScreen>();
  // The child must be added before the window is shown, since that is when the default segue would
  // run.
  container->addChildViewController(restored);
  auto window = showWindow(container);
  EXPECT_THAT(container->childViewControllers(), ElementsAre(restored));
  // A child added by hand is listed among the children but does not become the current one, unlike
  // a child brought in by the switch segue.
  EXPECT_FALSE(container->currentViewController());
}

TEST_P(ContainerTest, ThePresentedContainerClosesItselfWithItsCloseItem) {
  auto root = std::make_shared<KVViewController>();
  auto window = showWindow(root);
  auto container = makeContainer();
  // The close item sits in a navigation item, so the container is wrapped, and closing has to
  // dismiss the whole navigation controller that root presents.
  auto navigation = ui::NavigationController::withRoot(container);
  root->present(navigation, false);
  container->addDismissBarButton();
  auto close = container->navigationItem()->leftBarButtonItem();
  ASSERT_TRUE(close);
  EXPECT_TRUE(close->image());
  close->tap();
  advance(1);
  EXPECT_FALSE(root->presentedViewController());
}

// --- segues and navigation controllers

TEST_P(ContainerTest, PushSeguesWithAndWithoutTheSlideUp) {
  ui::Storyboard::registerScene("Pushes", "source", [] { return std::make_shared<KVViewController>(); }, true);
  ui::Storyboard::registerScene("Pushes", "destination", [] { return std::make_shared<OtherScreen>(); });
  // Both segues share source and destination, so a difference in animation below comes from the
  // segue class alone.
  ui::Storyboard::registerSegue("Pushes", "source", "slideUp", KVCustomSegue::segueTo("destination"));
  ui::Storyboard::registerSegue("Pushes", "source", "plainPush", KVNoAnimationPushSegue::segueTo("destination"));
  auto source = ui::Storyboard::named("Pushes")->instantiateInitialViewController();
  auto navigation = ui::NavigationController::withRoot(source);
  auto window = showWindow(navigation);

  source->performSegue("slideUp");
  EXPECT_TRUE(std::dynamic_pointer_cast<OtherScreen>(navigation->topViewController()));
  EXPECT_FALSE(navigation->isTransitioning()) << "the platform's own push animation is off";
  // The slide is a transition on the navigation view's layer, which is why no platform push is in
  // progress. The last log entry pairs its key with its settings.
  const auto& animations = navigation->view()->layer()->animationLog();
  ASSERT_FALSE(animations.empty());
  EXPECT_EQ(animations.back().first, "transition");
  const auto& slide = animations.back().second;
  EXPECT_EQ(slide.kind, ui::LayerAnimation::Kind::Transition);
  EXPECT_EQ(slide.transitionType, "push");
  EXPECT_EQ(slide.transitionSubtype, "fromBottom");
  EXPECT_EQ(slide.duration, 0.25);
  EXPECT_EQ(slide.timing, ui::TimingFunction::EaseInEaseOut);

  // Popping without animation puts the source back on top, so the second push starts where the
  // first one did.
  navigation->popViewController(false);
  const auto count = animations.size();
  source->performSegue("plainPush");
  EXPECT_TRUE(std::dynamic_pointer_cast<OtherScreen>(navigation->topViewController()));
  EXPECT_FALSE(navigation->isTransitioning());
  EXPECT_EQ(navigation->view()->layer()->animationLog().size(), count);
}

TEST_P(ContainerTest, TheOrientedNavigationControllerTakesItsTopScreensOrientations) {
  auto top = std::make_shared<KVViewController>();
  auto navigation = KVOrientedNavigationController::withRoot(top);
  auto window = showWindow(navigation);
  // A plain KVViewController reports these same values for each idiom, so they match the answer of
  // the screen on top.
  EXPECT_EQ(navigation->supportedInterfaceOrientations(), isPad() ? 30u : 2u);
  EXPECT_EQ(navigation->view()->backgroundColor(), ui::Color::white());
  ASSERT_TRUE(navigation->navigationBar()->backIndicatorImage());
  EXPECT_EQ(navigation->navigationBar()->backIndicatorImage()->name(), "Caret-back");
  EXPECT_EQ(navigation->navigationBar()->backIndicatorTransitionMaskImage(),
            navigation->navigationBar()->backIndicatorImage());

  auto detail = MTDetailViewNavigationController::withRoot(std::make_shared<KVViewController>());
  // This controller is not shown in a window, so its view is asked for here to load it before the
  // bar is inspected.
  detail->view();
  ASSERT_TRUE(detail->navigationBar()->backIndicatorImage());
  detail->mt_adjustNavigationBarPosition();
  EXPECT_EQ(detail->navigationBar()->frame().y(), ui::Application::shared().statusBarFrame().height());
  navigation->mt_adjustNavigationBarPosition();
  EXPECT_EQ(navigation->navigationBar()->frame().y(), 20);
}

TEST_P(ContainerTest, FindingAScreenClassOnTheNavigationStack) {
  auto root = std::make_shared<OtherScreen>();
  auto top = std::make_shared<KVViewController>();
  auto navigation = ui::NavigationController::withRoot(root);
  navigation->pushViewController(top, false);
  // The search starts at the given screen and covers the navigation stack around it, so the top
  // screen finds the one below.
  EXPECT_TRUE(UIViewControllerStack::findClassInNavigation<OtherScreen>(*top));
  EXPECT_TRUE(UIViewControllerStack::findClassInNavigation<KVViewController>(*root)) << "subclasses count";
  EXPECT_TRUE(UIViewControllerStack::findSelfInNavigation(*root));
  EXPECT_FALSE(UIViewControllerStack::findClassInNavigation<KVContainerViewController>(*top));
  // A screen outside a navigation controller has no stack to search, so even looking for itself
  // finds nothing.
  auto loose = std::make_shared<OtherScreen>();
  EXPECT_FALSE(UIViewControllerStack::findSelfInNavigation(*loose));
}

INSTANTIATE_TEST_SUITE_P(Idioms, ContainerTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomName);

}  // namespace
}  // namespace module_test
