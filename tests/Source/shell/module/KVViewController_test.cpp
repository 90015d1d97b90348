/*
 * Checks the behaviour that KVViewController gives its subclasses: hooks and page reports on
 * appearance, the floating action button, the loading view, the navigation title and the keyboard.
 * RecordingScreen overrides the hooks to write into the shared event log, where the fixture's page
 * reports also land, so the tests can compare the order of both. Most tests show a screen in a
 * window, clear the log, cause one change and then read what was added. The idiom parameter runs
 * each test as a phone and as a tablet, and isPad() picks the expected result where the two
 * differ.
 */
#include <gmock/gmock.h>

#include "ModuleTestSupport.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/backend/model/generated/KVModel.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/module/KVViewController.h"
#include "Source/uikit/LoadingView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace module_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// A screen that writes its hooks into the shared event log under its own name.
class RecordingScreen : public KVViewController {
 public:
  RecordingScreen(std::string name, EventLog log) : name_(std::move(name)), log_(std::move(log)) {}
  // This name also identifies the screen in the page reports and in the crash reporter's values,
  // so each test can tell its screens apart.
  std::string className() const override { return name_; }
  void fillData() override { log_->push_back(name_ + ".fillData"); }
  void localize() override { log_->push_back(name_ + ".localize"); }
  // The base version runs first, so the log entry is written after the inherited customizing is
  // done.
  void customize() override {
    KVViewController::customize();
    log_->push_back(name_ + ".customize");
  }
  void becomeActiveUpdate() override { log_->push_back(name_ + ".becomeActive"); }

  bool prefersFloatingActionViewVisible() const override { return prefersVisible; }
  bool prefersFloatingActionViewHidden() const override { return prefersHidden; }
  // No value and an empty list differ: no value leaves the button alone, while an empty list still
  // makes a call, logged as "hidden:" with no options after it.
  std::optional<std::vector<std::string>> incompatibleFloatingActionButtonOptions() const override {
    return incompatible;
  }
  bool prefersVisible = false;
  bool prefersHidden = false;
  std::optional<std::vector<std::string>> incompatible = std::vector<std::string>{};

 private:
  std::string name_;
  EventLog log_;
};

class ScreenBaseTest : public ModuleIdiomTest {
 protected:
  // The screens of a test share one log, so entries from different screens keep their true order.
  std::shared_ptr<RecordingScreen> screen(const std::string& name) {
    return std::make_shared<RecordingScreen>(name, events);
  }
};

TEST_P(ScreenBaseTest, AppearanceReportsThePageThenFillsLocalizesAndCustomizes) {
  auto home = screen("HomeScreen");
  auto window = showWindow(ui::NavigationController::withRoot(home));
  EXPECT_THAT(*events, ElementsAre("GA:HomeScreen", "SX:HomeScreen", "HomeScreen.fillData", "HomeScreen.localize",
                                   "HomeScreen.customize"));
  auto values = services::CrashReporter::shared().customValues();
  EXPECT_EQ(values["last_loaded_viewcontroller"], "HomeScreen");
  EXPECT_EQ(values["last_displayed_viewcontroller"], "HomeScreen");
  // The empty title leaves the back button of a screen pushed on top of this one without text.
  ASSERT_TRUE(home->navigationItem()->backBarButtonItem());
  EXPECT_EQ(home->navigationItem()->backBarButtonItem()->title(), "");

  // Every appearance runs them again.
  events->clear();
  auto detail = screen("DetailScreen");
  home->navigationController()->pushViewController(detail, false);
  EXPECT_EQ(services::CrashReporter::shared().customValues()["last_displayed_viewcontroller"], "DetailScreen");
  home->navigationController()->popViewController(false);
  EXPECT_THAT(*events, ElementsAre("GA:DetailScreen", "SX:DetailScreen", "DetailScreen.fillData",
                                   "DetailScreen.localize", "DetailScreen.customize", "GA:HomeScreen",
                                   "SX:HomeScreen", "HomeScreen.fillData", "HomeScreen.localize",
                                   "HomeScreen.customize"));
  // Popping shows HomeScreen again without loading its view again, so the last loaded name stays
  // at DetailScreen while the last displayed name has moved on.
  EXPECT_EQ(services::CrashReporter::shared().customValues()["last_loaded_viewcontroller"], "DetailScreen");
}

TEST_P(ScreenBaseTest, AnUnwindPassingThroughAScreenSkipsItsHooksButReportsItsPage) {
  auto first = screen("FirstScreen");
  bool unwound = false;
  first->addUnwindAction("unwindToFirst", [&](ui::StoryboardSegue&) { unwound = true; });
  auto middle = screen("MiddleScreen");
  auto navigation = ui::NavigationController::withRoot(first);
  auto window = showWindow(navigation);
  // The middle screen lies between the modal screen and the target of the unwind, so it is
  // uncovered on the way but is not where the unwind ends.
  navigation->pushViewController(middle, false);
  auto modal = screen("ModalScreen");
  middle->present(modal, false);
  events->clear();

  ASSERT_TRUE(modal->performUnwind("unwindToFirst"));
  advance(1);
  EXPECT_TRUE(unwound);
  // The flag marks the screen that is passed through, not the target, and goes with the hooks
  // being skipped below.
  EXPECT_TRUE(middle->beingUnwinded());
  EXPECT_FALSE(first->beingUnwinded());
  EXPECT_THAT(*events, Contains("GA:MiddleScreen"));
  EXPECT_THAT(*events, Contains("SX:MiddleScreen"));
  EXPECT_THAT(*events, Not(Contains("MiddleScreen.fillData")));
  EXPECT_THAT(*events, Not(Contains("MiddleScreen.localize")));
  EXPECT_THAT(*events, Not(Contains("MiddleScreen.customize")));
  EXPECT_THAT(*events, Contains("FirstScreen.fillData"));
  EXPECT_EQ(navigation->topViewController(), first);
}

TEST_P(ScreenBaseTest, BecomingActiveReachesOnlyAShownScreen) {
  auto home = screen("HomeScreen");
  auto navigation = ui::NavigationController::withRoot(home);
  auto window = showWindow(navigation);
  events->clear();
  ui::Application::shared().activate();
  EXPECT_THAT(*events, ElementsAre("HomeScreen.becomeActive"));
  // HomeScreen stays in the stack but is covered, so the next activation must reach DetailScreen
  // instead.
  navigation->pushViewController(screen("DetailScreen"), false);
  events->clear();
  ui::Application::shared().activate();
  EXPECT_THAT(*events, Not(Contains("HomeScreen.becomeActive")));
  EXPECT_THAT(*events, Contains("DetailScreen.becomeActive"));
}

TEST_P(ScreenBaseTest, AMoveToAParentIsUnsafeUntilTheScreenAppears) {
  auto home = screen("HomeScreen");
  auto navigation = ui::NavigationController::withRoot(home);
  auto window = showWindow(navigation);
  auto detail = screen("DetailScreen");
  EXPECT_FALSE(detail->isUnsafeAction());
  // Adding the screen as a child by hand gives it a parent without an appearance, which leaves it
  // in the unsafe state.
  navigation->addChildViewController(detail);
  EXPECT_TRUE(detail->isUnsafeAction());
  // The screen leaves its first parent before it is pushed properly; the push without animation
  // makes it appear at once and ends the unsafe state.
  detail->removeFromParentViewController();
  navigation->pushViewController(detail, false);
  EXPECT_FALSE(detail->isUnsafeAction());
  // The answer is true for the screen on top and false for the one it covers.
  EXPECT_TRUE(detail->isSafePushPop());
  EXPECT_FALSE(home->isSafePushPop());
}

TEST_P(ScreenBaseTest, OrientationsFollowTheIdiom) {
  auto home = screen("HomeScreen");
  EXPECT_EQ(home->shouldAutorotate(), isPad());
  EXPECT_EQ(home->supportedInterfaceOrientations(), isPad() ? 30u : 2u);
}

// --- floating action button

struct FloatingCase {
  const char* name;
  bool prefersVisible;
  bool prefersHidden;
  std::optional<std::vector<std::string>> incompatible;
  // What the button reports before the screen appears; this decides whether the screen has
  // something to restore when it leaves.
  bool visibleBefore;
  std::vector<std::string> onAppearance;  // on the tablet; the phone never touches the button
  // Calls made by the leaving screen alone; the call of the screen below is added in the test.
  std::vector<std::string> onDisappearance;
  bool posted;  // the options-changed notification, once shown
};

TEST_P(ScreenBaseTest, TheFloatingActionButtonRulesApplyOnTheTabletOnly) {
  const FloatingCase cases[] = {
      {"PrefersHiddenAndFindsItVisible", false, true, std::vector<std::string>{}, true, {"hidden:", "dismiss"},
       {"show"}, true},
      {"PrefersHiddenAndFindsItHidden", false, true, std::vector<std::string>{}, false, {"hidden:", "dismiss"},
       {}, false},
      {"PrefersVisible", true, false, std::vector<std::string>{}, false, {"hidden:", "show"}, {}, true},
      {"HidesIncompatibleOptions", false, false, std::vector<std::string>{"but_booking", "redeem"}, true,
       {"hidden:but_booking,redeem"}, {"hidden:"}, false},
      {"NoOpinion", false, false, std::nullopt, true, {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto button = std::make_shared<RecordingFloatingButton>(c.visibleBefore);
    // The recording button must be in place before the screens appear, because they reach it
    // through this shared slot.
    MTFloatingActionViewProtocol::setSharedView(button);
    int posted = 0;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        KVViewController::kFloatingButtonOptionsDidChangeNotification,
        [&](const foundation::Notification& n) {
          // A notification counts when its object is a non-null KVViewController, so this also
          // checks that the screen sends itself along.
          auto sender = n.objectAs<std::shared_ptr<KVViewController>>();
          if (sender && *sender) ++posted;
        });
    auto home = screen("HomeScreen");
    // The preferences are set before the push, since the screen asks for them while it appears.
    home->prefersVisible = c.prefersVisible;
    home->prefersHidden = c.prefersHidden;
    home->incompatible = c.incompatible;
    auto navigation = ui::NavigationController::withRoot(screen("RootScreen"));
    auto window = showWindow(navigation);
    // RootScreen has already appeared and made calls of its own, which must not mix with those of
    // the pushed screen.
    button->calls.clear();
    navigation->pushViewController(home, false);
    EXPECT_EQ(button->calls, isPad() ? c.onAppearance : std::vector<std::string>{});
    // Set just when the screen hid a button that had been visible. On the tablet the first row
    // gives true, while the second gives false as there was nothing to hide.
    EXPECT_EQ(home->restoreFloatingActionViewVisibility(), isPad() && c.prefersHidden && c.visibleBefore);
    button->calls.clear();
    navigation->popViewController(false);
    // The screen below appears right after (with no opinion of its own).
    std::vector<std::string> expected = isPad() ? c.onDisappearance : std::vector<std::string>{};
    // RootScreen keeps the default empty list, which adds one "hidden:" call. On the tablet the
    // first row therefore expects "show", "hidden:" and the last row just "hidden:".
    if (isPad()) expected.push_back("hidden:");
    EXPECT_EQ(button->calls, expected);
    EXPECT_EQ(posted > 0, isPad() && c.posted);
    // The observer captures `posted` by reference, and that counter ends with this pass of the
    // loop, so it must be removed here.
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    ui::Application::shared().reset();
    // The reset does not keep the idiom under test, so it is set again for the next row.
    ui::Application::shared().setIdiom(GetParam());
  }
}

// --- loading view, title, keyboard

TEST_P(ScreenBaseTest, TheLoadingViewCoversTheScreenWhileShown) {
  auto home = screen("HomeScreen");
  auto window = showWindow(home);
  EXPECT_FALSE(home->loadingView());
  home->showLoadingView(false);
  EXPECT_FALSE(home->loadingView()) << "hiding makes none";
  home->showLoadingView(true);
  auto loading = home->loadingView();
  ASSERT_TRUE(loading);
  EXPECT_EQ(loading->superview(), home->view());
  EXPECT_FALSE(loading->isHidden());
  // The frame is checked after a layout pass, since that is what fits the loading view to the
  // screen.
  home->view()->layoutIfNeeded();
  EXPECT_EQ(loading->frame(), home->view()->bounds());
  EXPECT_TRUE(loading->activityIndicator()->isAnimating());
  home->showLoadingView(false);
  EXPECT_TRUE(loading->isHidden());
  EXPECT_FALSE(loading->activityIndicator()->isAnimating());
  home->showLoadingView(true);
  // Hiding keeps the view for later, so showing it again reuses the same object instead of
  // stacking a second one.
  EXPECT_EQ(home->loadingView(), loading) << "made once";
}

TEST_P(ScreenBaseTest, ATwoLineTitleOnTheTabletOnly) {
  auto home = screen("HomeScreen");
  auto window = showWindow(ui::NavigationController::withRoot(home));
  home->customizeNavigationTitle("Bookings", std::string("Blue Door Café"));
  auto item = home->navigationItem();
  // The phone drops the subtitle and uses the plain title, so the checks on the two labels do not
  // apply to it.
  if (!isPad()) {
    EXPECT_EQ(item->title(), "Bookings");
    EXPECT_FALSE(item->titleView());
    return;
  }
  auto titleView = item->titleView();
  ASSERT_TRUE(titleView);
  EXPECT_EQ(titleView->frame().height(), 44);
  EXPECT_LE(titleView->frame().width(), home->view()->bounds().width());
  ASSERT_EQ(titleView->subviews().size(), 2u);
  auto title = std::dynamic_pointer_cast<ui::Label>(titleView->subviews()[0]);
  auto subtitle = std::dynamic_pointer_cast<ui::Label>(titleView->subviews()[1]);
  ASSERT_TRUE(title && subtitle);
  EXPECT_EQ(title->text(), "Bookings");
  EXPECT_EQ(subtitle->text(), "Blue Door Café");
  // The title spans -3 to 21 and the subtitle 18 to 38, so the two frames overlap by 3 points and
  // both end inside the height of 44.
  EXPECT_EQ(title->frame().y(), -3);
  EXPECT_EQ(title->frame().height(), 24);
  EXPECT_EQ(subtitle->frame().y(), 18);
  EXPECT_EQ(subtitle->frame().height(), 20);
  // The one-pixel shadow follows the letters: a text shadow, not a layer shadow (drawn as a box).
  EXPECT_EQ(title->shadowOffset().height, 0.5) << "one pixel at scale 2";
  EXPECT_TRUE(title->shadowColor());
  EXPECT_EQ(title->layer()->shadowOpacity(), 0);
  EXPECT_EQ(subtitle->layer()->shadowOpacity(), 0);

  // Without a subtitle the tablet also sets the plain title, so one call works for both kinds of
  // screen.
  home->customizeNavigationTitle("Bookings", std::nullopt);
  EXPECT_EQ(item->title(), "Bookings");
}

TEST_P(ScreenBaseTest, AScreenInACustomPresentationShowsTheMerchantUnderItsTitle) {
  // The entities below live in this store, so it has to be set up before the first one is created.
  ASSERT_TRUE(KVModel::setUpInMemoryStore());
  auto configuration = KVConfiguration::createEntity();
  auto user = KVUser::createEntity();
  auto merchant = KVMerchant::createEntity();
  merchant->setName(std::string("Blue Door Café"));
  // The subtitle is reached through a chain: configuration, app user, merchant login, name. Each
  // link must be set for the name to show.
  user->setMerchantLogin(merchant);
  configuration->setAppUser(user);
  KVConfigurationManager::sharedMananger().setConfiguration(configuration);

  auto root = screen("RootScreen");
  auto window = showWindow(root);
  auto home = screen("HomeScreen");
  home->setTitle("Bookings");
  auto navigation = ui::NavigationController::withRoot(home);
  // The custom style belongs to the navigation controller that is presented, not to the screen
  // inside it, and is set before presenting because the title is built as the screen appears.
  navigation->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
  root->present(navigation, false);
  if (isPad()) {
    auto titleView = home->navigationItem()->titleView();
    ASSERT_TRUE(titleView);
    ASSERT_EQ(titleView->subviews().size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<ui::Label>(titleView->subviews()[1])->text(), "Blue Door Café");
  } else {
    EXPECT_FALSE(home->navigationItem()->titleView());
    EXPECT_EQ(home->navigationItem()->title(), "Bookings");
  }
  // The shared manager outlives this test, so it lets go of the configuration before the store
  // behind that entity is cleaned up.
  KVConfigurationManager::sharedMananger().setConfiguration(nullptr);
  KVModel::cleanUp();
}

TEST_P(ScreenBaseTest, TheScreenTakesTheNumberPadWhileItHoldsTheKeyboard) {
  auto home = screen("HomeScreen");
  auto window = showWindow(home);
  EXPECT_FALSE(home->becomeFirstResponder()) << "only while it holds the keyboard";
  home->showKeyboard(true);
  EXPECT_TRUE(home->isFirstResponder());
  EXPECT_EQ(home->keyboardType(), ui::KeyboardType::NumberPad);

  // Someone else takes the keyboard; a forced show in the same state does nothing, a plain one acts.
  auto other = screen("OtherScreen");
  // Showing the keyboard for another screen takes first responder status from HomeScreen without a
  // call to its own showKeyboard().
  other->showKeyboard(true);
  EXPECT_FALSE(home->isFirstResponder());
  home->showKeyboard(true, true);
  EXPECT_FALSE(home->isFirstResponder());
  home->showKeyboard(true);
  EXPECT_TRUE(home->isFirstResponder());
  // Hiding gives up first responder status and also clears the screen's own record that its
  // keyboard is shown.
  home->showKeyboard(false);
  EXPECT_FALSE(home->isFirstResponder());
  EXPECT_FALSE(home->keyboardBeingShown());
}

// The two values give isPad() both answers, and idiomName supplies the part of the test name that
// tells the runs apart.
INSTANTIATE_TEST_SUITE_P(Idioms, ScreenBaseTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomName);

}  // namespace
}  // namespace module_test
