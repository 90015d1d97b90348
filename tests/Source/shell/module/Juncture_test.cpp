/*
 * Checks two ways to open a screen and prepare it first: performing a storyboard segue with a
 * preparation registered under its identifier, and looking a screen up by identifier to push or
 * present it. In both, the caller's block gets the destination before it is shown, or an error in
 * some failures. SetUp registers two storyboards and shows `source` as the root of a navigation
 * controller, which the segue tests use. The opening test walks a table and builds a new receiver
 * and window for each row.
 */
#include <gmock/gmock.h>

#include "ModuleTestSupport.h"
#include "Source/shell/module/KVViewController.h"
#include "Source/shell/module/NLJunctureError.h"
#include "Source/shell/module/UIViewControllerJuncture.h"
#include "platform/ui/NavigationController.h"

namespace module_test {
namespace {

using ::testing::ElementsAre;

// Detail and voucher screens add no behaviour; they are separate types so that a dynamic cast
// shows which one was opened.
class DetailScreen : public KVViewController {};
class VoucherScreen : public KVViewController {};

class JunctureTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ui::Storyboard::registerScene("Board", "source", [] { return std::make_shared<KVViewController>(); }, true);
    ui::Storyboard::registerScene("Board", "detail", [] { return std::make_shared<DetailScreen>(); });
    ui::Storyboard::registerScene("Board", "wrapped", [] {
      return ui::NavigationController::withRoot(std::make_shared<DetailScreen>());
    });
    // With no screen inside, this controller has nothing to prepare or push, which makes it the
    // failing counterpart of "wrapped".
    ui::Storyboard::registerScene("Board", "emptyNavigation", [] { return std::make_shared<ui::NavigationController>(); });
    // A push without animation makes the destination the top screen at once, so the tests need not
    // advance the clock.
    ui::Storyboard::registerSegue("Board", "source", "showDetail", {"detail", ui::SegueKind::PushWithoutAnimation, {}});
    ui::Storyboard::registerSegue("Board", "source", "showWrapped", {"wrapped", ui::SegueKind::PresentModally, {}});
    // The custom handler does nothing, so performing this segue runs the preparation but puts
    // nothing on screen.
    ui::Storyboard::registerSegue("Board", "source", "showEmpty", {"emptyNavigation", ui::SegueKind::Custom,
                                                                   [](ui::StoryboardSegue&) {}});
    ui::Storyboard::registerScene("Other", "start", [] { return std::make_shared<VoucherScreen>(); }, true);
    source = std::dynamic_pointer_cast<KVViewController>(ui::Storyboard::named("Board")->instantiateInitialViewController());
    navigation = ui::NavigationController::withRoot(source);
    window = showWindow(navigation);
  }

  std::shared_ptr<KVViewController> source;
  std::shared_ptr<ui::NavigationController> navigation;
  std::shared_ptr<ui::Window> window;
};

TEST_F(JunctureTest, APreparationRunsOnEverySegueOfItsIdentifierUntilRemoved) {
  ASSERT_TRUE(source->junctureController()) << "made when the scene was loaded";
  std::vector<std::shared_ptr<ui::ViewController>> prepared;
  // The block is registered and the segue performed in one call. The registration stays, so
  // whatever the block captures by reference must live until the last segue that runs it.
  source->performSegueFromSelfWithIdentifier(
      "showDetail", [&](const std::shared_ptr<ui::ViewController>& destination,
                        const std::optional<foundation::DomainError>& error) {
        EXPECT_FALSE(error);
        EXPECT_FALSE(destination->parentViewController()) << "prepared before it is shown";
        prepared.push_back(destination);
      });
  ASSERT_EQ(prepared.size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<DetailScreen>(prepared[0]));
  EXPECT_EQ(navigation->topViewController(), prepared[0]);

  // Going back to the source lets the same segue push again. The count rises from 1 to 2 here and
  // stays at 2 once the preparation is removed.
  navigation->popViewController(false);
  source->performSegue("showDetail");
  EXPECT_EQ(prepared.size(), 2u) << "still registered";

  source->junctureController()->removePreparationForIdentifier("showDetail");
  navigation->popViewController(false);
  source->performSegue("showDetail");
  EXPECT_EQ(prepared.size(), 2u);
}

TEST_F(JunctureTest, ANavigationDestinationIsPreparedThroughItsFirstScreen) {
  std::shared_ptr<ui::ViewController> prepared;
  // The segue leads to a navigation controller, but the block receives the DetailScreen inside it,
  // so a caller can prepare the real content directly.
  source->performSegueFromSelfWithIdentifier(
      "showWrapped", [&](const std::shared_ptr<ui::ViewController>& destination,
                         const std::optional<foundation::DomainError>&) { prepared = destination; });
  EXPECT_TRUE(std::dynamic_pointer_cast<DetailScreen>(prepared));

  std::optional<foundation::DomainError> failure;
  source->performSegueFromSelfWithIdentifier(
      "showEmpty", [&](const std::shared_ptr<ui::ViewController>& destination,
                       const std::optional<foundation::DomainError>& error) {
        EXPECT_FALSE(destination);
        failure = error;
      });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->domain(), "kJunctureErrorDomain");
  EXPECT_EQ(failure->code(), 1);
}

TEST_F(JunctureTest, AScreenNotFromAStoryboardPerformsNothing) {
  auto plain = std::make_shared<KVViewController>();
  EXPECT_FALSE(plain->junctureController());
  bool ran = false;
  // With no juncture controller the call ends quietly: the block does not run, not even with an
  // error.
  plain->performSegueFromSelfWithIdentifier("showDetail", [&](auto&, auto&) { ran = true; });
  EXPECT_FALSE(ran);
}

TEST_F(JunctureTest, PreparationsAreReplacedAndCleared) {
  auto juncture = NLJunctureController::junctureController();
  std::vector<std::string> ran;
  juncture->addPreparationForIdentifier("a", [&](auto&, auto&) { ran.push_back("first"); });
  // A second preparation for the same identifier takes the place of the first instead of joining
  // it, so "a" logs just "second".
  juncture->addPreparationForIdentifier("a", [&](auto&, auto&) { ran.push_back("second"); });
  juncture->prepareForIndentifer("a", std::make_shared<KVViewController>());
  // Neither a null segue nor the unregistered identifier "b" may run a block, so `ran` still has
  // one entry afterwards.
  juncture->prepareForSegue(nullptr);
  juncture->prepareForIndentifer("b", std::make_shared<KVViewController>());
  EXPECT_THAT(ran, ElementsAre("second"));
  juncture->removeAllPreparations();
  EXPECT_TRUE(juncture->preparationsTable().empty());
}

// --- opening by identifier

struct OpenCase {
  const char* name;
  // No value asks for the storyboard's initial scene.
  std::optional<std::string> identifier;
  // No value means the storyboard the receiver came from, which is "Board" in this table.
  std::optional<std::string> storyboard;
  bool pushing;
  bool fromNavigationStack;
  bool answer;
  const char* opened;   // "detail", "voucher", "" = none
  const char* shownAs;  // "push", "present", ""
  bool completionError;
  // Kept apart from `answer` because failures differ: a missing scene calls back with an error,
  // while a push outside a navigation stack returns false without calling back.
  bool completionCalled;
  // Each text must turn up in the log; further log lines do not fail the row.
  std::vector<const char*> warnings;
};

const char* kNotInStack = "Warning: we tried to push voucher viewcontroller from redemption not in a navigation stack";
const char* kNavigationPushed =
    "Warning: trying to push a navigation controller into a navigation stack, using net vc for that";
const char* kEmptyNavigation = "Warning: viewcontroller inside navigation viewcontroller not found!";

TEST_F(JunctureTest, OpeningByIdentifierWithItsFallbacksAndWarnings) {
  // One row asks for "VoucherScreen", which is no scene in "Board". The lookup then falls back to
  // the class of that name, so the class must be registered before the table runs.
  MTClassRegistry::registerViewControllerClass<VoucherScreen>();
  const OpenCase cases[] = {
      {"PushesAScene", "detail", "Board", true, true, true, "detail", "push", false, true, {}},
      {"OwnStoryboardWhenNoneIsNamed", "detail", std::nullopt, true, true, true, "detail", "push", false, true, {}},
      {"InitialSceneWithoutIdentifier", std::nullopt, "Other", true, true, true, "voucher", "push", false, true, {}},
      {"PresentsAScene", "detail", "Board", false, true, true, "detail", "present", false, true, {}},
      {"PushesTheFirstScreenOfANavigationScene", "wrapped", "Board", true, true, true, "detail", "push", false, true,
       {kNavigationPushed}},
      {"AnEmptyNavigationSceneIsNotFound", "emptyNavigation", "Board", true, true, false, "", "", true, true,
       {kNavigationPushed, kEmptyNavigation}},
      {"NoPushOutsideANavigationStack", "detail", "Board", true, false, false, "", "", false, false, {kNotInStack}},
      {"MissingSceneFallsBackToTheClassOfThatName", "VoucherScreen", "Board", false, true, true, "voucher",
       "present", false, true, {"doesn't contain a view controller with identifier 'VoucherScreen'"}},
      {"MissingSceneAndClass", "nowhere", "Board", true, true, false, "", "", true, true,
       {"doesn't contain a view controller with identifier 'nowhere'"}},
      {"MissingStoryboard", "detail", "Missing", false, true, false, "", "", true, true,
       {"Could not find a storyboard named 'Missing'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each row, so a warning left by an earlier row cannot satisfy this one.
    logLines->clear();
    auto receiver = std::dynamic_pointer_cast<KVViewController>(ui::Storyboard::named("Board")->instantiateInitialViewController());
    // Without a stack the receiver itself becomes the window's root, which sets up the row where a
    // push has to be refused.
    auto stack = c.fromNavigationStack ? ui::NavigationController::withRoot(receiver) : nullptr;
    auto shown = showWindow(stack ? std::static_pointer_cast<ui::ViewController>(stack)
                                  : std::static_pointer_cast<ui::ViewController>(receiver));
    bool called = false;
    std::shared_ptr<ui::ViewController> opened;
    std::optional<foundation::DomainError> error;
    const bool answer = UIViewControllerJuncture::showViewControllerWithIdentifier(
        receiver, c.identifier, c.storyboard, c.pushing,
        [&](const std::shared_ptr<ui::ViewController>& vc, const std::optional<foundation::DomainError>& e) {
          called = true;
          opened = vc;
          error = e;
          // The block must run while the screen is in neither the stack nor a presentation, so
          // that callers can still configure it before it appears.
          if (vc) {
            EXPECT_FALSE(stack && vc->navigationController() == stack) << "called before the push";
            EXPECT_FALSE(vc->presentingViewController()) << "called before the presentation";
          }
        });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(called, c.completionCalled);
    EXPECT_EQ(error.has_value(), c.completionError);
    if (error) {
      EXPECT_EQ(error->code(), 1);
    }
    // An empty name expects both casts to fail. Making it a std::string compares the characters
    // rather than the pointers.
    const std::string expected = c.opened;
    EXPECT_EQ(static_cast<bool>(std::dynamic_pointer_cast<DetailScreen>(opened)), expected == "detail");
    EXPECT_EQ(static_cast<bool>(std::dynamic_pointer_cast<VoucherScreen>(opened)), expected == "voucher");
    const std::string shownAs = c.shownAs;
    if (shownAs == "push") {
      ASSERT_TRUE(stack);
      EXPECT_EQ(stack->topViewController(), opened);
    }
    if (shownAs == "present") {
      EXPECT_EQ(receiver->presentedViewController(), opened);
    }
    if (shownAs.empty()) {
      // When nothing opens, the stack must still hold the receiver alone, so a failed push leaves
      // no trace.
      if (stack) {
        EXPECT_EQ(stack->viewControllers().size(), 1u);
      }
      EXPECT_FALSE(receiver->presentedViewController());
    }
    for (const char* warning : c.warnings) EXPECT_TRUE(logged(warning)) << warning;
    // Pending animations get time to finish before the application is reset for the next row. The
    // registered scenes have to survive that reset, as later rows load "Board" again.
    advance(1);
    ui::Application::shared().reset();
  }
}

}  // namespace
}  // namespace module_test
