/*
 * Builds modules from presenter classes and checks how presenter, interactor, data manager and
 * view are linked, what is logged when a part is absent, and where each presentation style puts
 * the view. A scene has to be registered by the time the view is prepared, because the view comes
 * from it; the presenter itself can be built earlier. Tests judge the outcome by the fixture's
 * captured log lines, the greetings kept by the sample view and the state of the windows and
 * navigation controllers. The presentation style tests run once for each interface idiom.
 */
#include <gtest/gtest.h>

#include "ModuleTestSupport.h"
#include "SampleModule.h"
#include "Source/shell/module/KVViewController.h"
#include "Source/shell/module/MTStandalonePresenterProtocol.h"
#include "Source/shell/module/MTSubviewPresentable.h"
#include "platform/ui/NavigationController.h"

namespace module_test {
namespace {

// Checked while compiling: a presenter that no longer meets the requirement breaks the build
// rather than failing a test.
static_assert(MTStandalonePresenterProtocol<MTSamplePresenter>);

// --- modules with missing parts
class MTBareInputProtocol {
 public:
  virtual ~MTBareInputProtocol() = default;
};
class MTBareOutputProtocol {
 public:
  virtual ~MTBareOutputProtocol() = default;
};
// Declares no Interactor, so the build has nothing to create behind it. It borrows the sample
// storyboard name, which lets its view still be prepared once that scene is registered.
class MTLonelyPresenter : public MTPresenter<MTLonelyPresenter, MTSampleViewProtocol, MTBareInputProtocol> {
 public:
  static std::optional<std::string> defaultStoryboardName() { return "MTSample"; }
};
class MTHalfInteractor : public MTInteractor<MTBareOutputProtocol>, public MTBareInputProtocol {};
// The presenter names an Interactor but MTHalfInteractor names no DataManager, so the chain stops
// one step later than in MTLonelyPresenter.
class MTHalfPresenter : public MTPresenter<MTHalfPresenter, MTSampleViewProtocol, MTBareInputProtocol>,
                        public MTBareOutputProtocol {
 public:
  using Interactor = MTHalfInteractor;
};
class MTPlainScenePresenter : public MTPresenter<MTPlainScenePresenter, MTSampleViewProtocol, MTBareInputProtocol> {
 public:
  static std::optional<std::string> defaultStoryboardName() { return "MTPlain"; }
  // The scene "sb_plain" is registered without the initial-scene flag, so it is asked for by its
  // identifier.
  static std::optional<std::string> defaultStoryboardViewIdentifier() { return "sb_plain"; }
};

// A presenter that loads before it shows: it keeps the presentation block.
class MTLoadingFirstPresenter : public MTSamplePresenter {
 public:
  // Stores the block instead of running it, so nothing is shown until someone runs it. The block
  // holds the presenter and the presenter now holds the block; this cycle lasts until kept is
  // moved out.
  void preparePresenterWithViewPresentationBlock(PresentationBlock block) override { kept = std::move(block); }
  PresentationBlock kept;
};

// A module view that can show itself inside another screen, as the popup base does.
class MTSamplePopupViewController : public MTSampleViewController, public MTSubviewPresentable {
 public:
  void presentAsSubviewFromViewController(const std::shared_ptr<ui::ViewController>& from, bool animated) override {
    shownIn = from;
    shownAnimated = animated;
    // The popup base sits inside the other screen.
    from->addChildViewController(sharedAs<ui::ViewController>());
  }
  std::shared_ptr<ui::ViewController> shownInController() const { return shownIn.lock(); }
  // Weak, so a popup does not keep the screen it is shown in alive.
  std::weak_ptr<ui::ViewController> shownIn;
  // Empty until the popup is asked to show itself, which tells "not called" apart from "called
  // with false".
  std::optional<bool> shownAnimated;
};

using ModuleBuilderTest = ModuleTest;

TEST_F(ModuleBuilderTest, BuildsTheModuleAndLinksItBothWays) {
  registerSampleStoryboard();
  auto presenter = MTSamplePresenter::presenterWithConfiguredDependencies();
  auto interactor = std::dynamic_pointer_cast<MTSampleInteractor>(presenter->interactor());
  ASSERT_TRUE(interactor);
  // The presenter has several bases at different addresses, so the comparison is made on the
  // output protocol's own pointer.
  EXPECT_EQ(interactor->presenter().get(), static_cast<MTSampleInteractorOutputProtocol*>(presenter.get()));
  auto dataManager = dataManagerOf(presenter);
  ASSERT_TRUE(dataManager);

  auto view = presenter->prepareViewForPresentation();
  auto sample = std::dynamic_pointer_cast<MTSampleViewController>(view);
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->presenter().get(), static_cast<MTSamplePresenterProtocol*>(presenter.get()));
  EXPECT_EQ(sample->modulePresenter(), presenter);
  EXPECT_EQ(presenter->view().get(), static_cast<MTSampleViewProtocol*>(sample.get()));
  EXPECT_EQ(presenter->viewController(), view);

  // A request travels view → presenter → interactor → data manager and back.
  dataManager->script = {std::string("Hello")};
  // Everything happens inside this call: the scripted data manager answers at once, so "Hello" is
  // in greetings when it returns and the clock need not move.
  sample->presenter()->eventViewReady();
  EXPECT_EQ(sample->greetings, std::vector<std::string>{"Hello"});

  // The view controller keeps the module alive; nothing else does.
  std::weak_ptr<MTSamplePresenter> weakPresenter = presenter;
  std::weak_ptr<MTSampleInteractor> weakInteractor = interactor;
  // The test's own strong pointers go first; if the presenter is still there afterwards, it is the
  // view controller that holds it.
  presenter.reset();
  interactor.reset();
  dataManager.reset();
  EXPECT_FALSE(weakPresenter.expired());
  // view and sample point to the same controller, so the module can go only after both are reset.
  view.reset();
  sample.reset();
  EXPECT_TRUE(weakPresenter.expired());
  EXPECT_TRUE(weakInteractor.expired());
}

// Distinct objects at all three levels show that no part is cached or shared between two builds.
TEST_F(ModuleBuilderTest, EachBuildMakesANewModule) {
  auto first = MTSamplePresenter::presenterWithConfiguredDependencies();
  auto second = MTSamplePresenter::presenterWithConfiguredDependencies();
  EXPECT_NE(first, second);
  EXPECT_NE(first->interactor(), second->interactor());
  EXPECT_NE(dataManagerOf(first), dataManagerOf(second));
}

TEST_F(ModuleBuilderTest, MissingPartsAreLoggedAndLeftOut) {
  auto lonely = MTLonelyPresenter::presenterWithConfiguredDependencies();
  ASSERT_TRUE(lonely);
  EXPECT_FALSE(lonely->interactor());
  EXPECT_TRUE(logged("MTLonelyPresenter does not have a interactor"));
  // Compares the whole line. A search with logged() would also accept a line that has a class name
  // in front of this text.
  EXPECT_NE(std::find(logLines->begin(), logLines->end(), " does not have a data manager"), logLines->end())
      << "the data-manager line names no class";
  // The module still shows its view.
  registerSampleStoryboard();
  EXPECT_TRUE(std::dynamic_pointer_cast<MTSampleViewController>(lonely->prepareViewForPresentation()));

  // The first build logged "does not have a interactor". Left in place, that line would make the
  // last check of this test fail for the second build.
  logLines->clear();
  auto half = MTHalfPresenter::presenterWithConfiguredDependencies();
  auto interactor = std::dynamic_pointer_cast<MTHalfInteractor>(half->interactor());
  ASSERT_TRUE(interactor);
  EXPECT_EQ(interactor->presenter().get(), static_cast<MTBareOutputProtocol*>(half.get()));
  EXPECT_TRUE(logged("MTHalfInteractor does not have a data manager"));
  EXPECT_FALSE(logged("does not have a interactor"));
}

TEST_F(ModuleBuilderTest, AScreenThatTakesNoPresenterIsLoggedButStillTheView) {
  // A plain KVViewController neither accepts the presenter nor implements MTSampleViewProtocol.
  // Hence viewController() is set while view() stays null.
  ui::Storyboard::registerScene("MTPlain", "sb_plain", [] { return std::make_shared<KVViewController>(); });
  auto presenter = MTPlainScenePresenter::presenterWithConfiguredDependencies();
  auto view = presenter->prepareViewForPresentation();
  ASSERT_TRUE(view);
  EXPECT_TRUE(logged("MTPlainScenePresenter cannot set presenter"));
  EXPECT_EQ(presenter->viewController(), view);
  EXPECT_FALSE(presenter->view()) << "the screen does not adopt the module's view protocol";
}

TEST_F(ModuleBuilderTest, ANavigationControllerSceneLinksItsFirstScreen) {
  registerSampleStoryboard(/*inNavigationController=*/true);
  auto presenter = MTSamplePresenter::presenterWithConfiguredDependencies();
  auto view = presenter->prepareViewForPresentation();
  ASSERT_TRUE(std::dynamic_pointer_cast<MTSampleViewController>(view));
  // The scene produced the container, but the module's view is the screen inside it, so the
  // container is reached through that screen.
  auto navigation = view->navigationController();
  ASSERT_TRUE(navigation) << "the navigation controller stays the screen's parent";
  EXPECT_EQ(presenter->viewController(), view);
}

TEST_F(ModuleBuilderTest, APresenterMayShowItsViewLater) {
  registerSampleStoryboard();
  auto from = std::make_shared<KVViewController>();
  auto window = showWindow(from);
  // The inherited presenterWithConfiguredDependencies belongs to a base bound to
  // MTSamplePresenter, so the builder is given the derived class directly.
  auto presenter = MTModuleBuilder::build<MTLoadingFirstPresenter>();
  int completions = 0;
  presenter->presentViewFromViewController(from, MTPresentationStyleModalNotAnimated, [&] { ++completions; });
  EXPECT_FALSE(from->presentedViewController());
  EXPECT_EQ(completions, 0);
  std::weak_ptr<MTLoadingFirstPresenter> weak = presenter;
  presenter.reset();
  ASSERT_FALSE(weak.expired()) << "the kept block holds the presenter";
  // Its data has arrived: the presenter runs the block once and lets it go.
  auto block = std::move(weak.lock()->kept);
  // The block was moved out of the presenter before running, which ends the cycle between them.
  // The local block keeps the presenter alive during the call.
  block();
  EXPECT_TRUE(std::dynamic_pointer_cast<MTSampleViewController>(from->presentedViewController()));
  EXPECT_EQ(completions, 1);
}

// --- presentation styles

struct StyleCase {
  const char* name;
  // A plain number, not the enum, so that the table can hold values outside the known styles, such
  // as 7 and -1.
  long style;
  const char* shows;  // "modal", "push", "root", "subview", "nothing"
  // Read for the "modal" and "push" rows: whether the transition is still running right after the
  // call.
  bool animated;
  // Whether the scene yields the view inside a navigation controller of its own.
  bool inNavigationController;
};

// Some rows work as pairs: 2 and 6 both show a modal, 3 and 5 both push, and each pair differs in
// animation. Style 0 is expected to behave exactly like 2.
const StyleCase kStyleCases[] = {
    {"DefaultIsModal", 0, "modal", true, false},
    {"Root", 1, "root", false, false},
    {"Modal", 2, "modal", true, false},
    {"Push", 3, "push", true, false},
    {"Subview", 4, "subview", false, false},
    {"PushNotAnimated", 5, "push", false, false},
    {"ModalNotAnimated", 6, "modal", false, false},
    {"UnknownStyle", 7, "nothing", false, false},
    {"NegativeStyle", -1, "nothing", false, false},
    {"ModalWithNavigationScene", 2, "modal", true, true},
    {"PushWithNavigationScene", 3, "push", true, true},
    {"RootWithNavigationScene", 1, "root", false, true},
};

class PresentationStyleTest : public ModuleIdiomTest {};

TEST_P(PresentationStyleTest, ShowsTheModuleAsEachStyleSaysAndRunsTheCompletion) {
  for (const auto& c : kStyleCases) {
    SCOPED_TRACE(c.name);
    // The factory registered below captures this round's made by reference. Clearing here removes
    // the factory of the previous round, whose made no longer exists.
    ui::Storyboard::clearRegistry();
    // Gives the test the view itself even when the scene returns its container, and keeps it alive
    // in the rows where nothing is shown.
    std::shared_ptr<MTSamplePopupViewController> made;
    ui::Storyboard::registerScene(
        "MTSample", "MTSampleViewController",
        [&c, &made]() -> std::shared_ptr<ui::ViewController> {
          auto view = std::make_shared<MTSamplePopupViewController>();
          made = view;
          if (!c.inNavigationController) return view;
          return ui::NavigationController::withRoot(view);
        },
        true);
    // The delegate has its own window with no root controller. A root found there later must have
    // come from the root style, not from the starting screen.
    auto delegate = std::make_shared<TestApplicationDelegate>();
    ui::Application::shared().setDelegate(delegate);
    auto from = std::make_shared<KVViewController>();
    auto fromNavigation = ui::NavigationController::withRoot(from);
    auto window = showWindow(fromNavigation);

    auto presenter = MTSamplePresenter::presenterWithConfiguredDependencies();
    int completions = 0;
    presenter->presentViewFromViewController(from, static_cast<MTPresentationStyle>(c.style), [&] { ++completions; });
    // The completion runs once in every row, also when nothing is shown, and without any advance
    // of the clock.
    EXPECT_EQ(completions, 1);

    auto view = made;
    ASSERT_TRUE(view) << "the view is prepared in every style";
    EXPECT_EQ(presenter->viewController(), view);
    const std::string shows = c.shows;
    std::shared_ptr<ui::ViewController> shown = view;
    // ModalWithNavigationScene presents the view's container, so shown becomes that container.
    // PushWithNavigationScene puts the bare view on the existing stack, so shown stays the view.
    if (c.inNavigationController && shows != "push") shown = view->navigationController();
    ASSERT_TRUE(shown);

    // This check and the similar ones below test both directions: the row's own place must hold
    // the controller and the other places must not. A "push" row, for example, also proves that no
    // modal was presented.
    EXPECT_EQ(fromNavigation->presentedViewController() == shown, shows == "modal");
    if (shows == "modal") {
      // Read before the clock moves: an animated presentation is still in progress here, an
      // unanimated one has already finished.
      EXPECT_EQ(shown->isBeingPresented(), c.animated);
    }
    EXPECT_EQ(fromNavigation->topViewController() == view, shows == "push");
    if (shows == "push") {
      EXPECT_EQ(fromNavigation->isTransitioning(), c.animated);
      // After a push the view belongs to the caller's stack, even when its scene had wrapped it in
      // another navigation controller.
      EXPECT_EQ(view->navigationController(), fromNavigation);
    }
    EXPECT_EQ(delegate->window()->rootViewController() == shown, shows == "root");
    EXPECT_EQ(view->shownInController() == from, shows == "subview");
    if (shows == "subview") {
      EXPECT_EQ(view->shownAnimated, std::optional<bool>(false));
    }
    // The comparisons above look for this module's controller. These checks rule out any
    // controller at all in those places.
    if (shows == "nothing") {
      EXPECT_FALSE(fromNavigation->presentedViewController());
      EXPECT_EQ(fromNavigation->viewControllers().size(), 1u);
      EXPECT_FALSE(delegate->window()->rootViewController());
    }
    // Gives running transitions one second on the manual clock before the application is reset for
    // the next row.
    advance(1);
    ui::Application::shared().reset();
  }
}

// MTSampleViewController does not implement MTSubviewPresentable. The request is logged with the
// class name and the completion still runs, so a caller waiting for it is not left hanging.
TEST_P(PresentationStyleTest, TheSubviewStyleShowsNothingForAScreenThatCannotShowItselfInside) {
  registerSampleStoryboard();
  auto from = std::make_shared<KVViewController>();
  auto window = showWindow(from);
  auto presenter = MTSamplePresenter::presenterWithConfiguredDependencies();
  int completions = 0;
  presenter->presentViewFromViewController(from, MTPresentationStyleSubview, [&] { ++completions; });
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(from->presentedViewController());
  EXPECT_TRUE(logged("MTSampleViewController cannot be presented as a subview"));
}

// idiomName supplies the last part of each test's name, so a failure shows which idiom it happened
// in.
INSTANTIATE_TEST_SUITE_P(Idioms, PresentationStyleTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomName);

}  // namespace
}  // namespace module_test
