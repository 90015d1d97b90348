/*
 * Checks how view controllers are pushed, presented, dismissed and adapted on phone and tablet, by
 * driving real windows with simulated taps, typing and Escape. A typical test builds recording
 * controllers with make, shows a root with showWindow, acts, and moves the manual clock with
 * advance so that animated transitions can end. The shared log is cleared between phases, so that
 * an ElementsAre check covers one phase. The larger tests loop over a table of cases and show a
 * fresh window for each. The helper delegates and controllers between the tests supply a custom
 * presentation, a field that takes the focus, answers for a pop-over and a screen that handles
 * Escape.
 */
#include <gmock/gmock.h>

#include "platform/ui/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

using ::testing::ElementsAre;

class ViewControllersTest : public IdiomTest {
 protected:
  // One log for the controllers of a test, so that the calls of two screens fall into a single
  // sequence. gtest builds a new fixture for each test, so it starts empty.
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<RecordingViewController> make(const std::string& name) {
    return std::make_shared<RecordingViewController>(name, log);
  }
};

// An animated push splits the appearance calls: the view loads and the will calls run inside
// pushViewController, while the did calls wait until kTransitionDuration has passed on the manual
// clock. The stack does not wait: topViewController is the new screen as soon as the push returns.
TEST_P(ViewControllersTest, PushAndPopRunAppearanceCallsInOrder) {
  auto root = make("root");
  auto nav = NavigationController::withRoot(root);
  showWindow(nav);
  EXPECT_THAT(*log, ElementsAre("root.didLoad", "root.willAppear", "root.didAppear"));
  log->clear();

  auto detail = make("detail");
  detail->setTitle("Detail");
  nav->pushViewController(detail, true);
  EXPECT_THAT(*log, ElementsAre("detail.didLoad", "root.willDisappear", "detail.willAppear"));
  EXPECT_EQ(nav->topViewController(), detail);
  EXPECT_EQ(detail->navigationController(), nav);
  advance(NavigationController::kTransitionDuration);
  // The log has not been cleared since the push, so its first three entries are expected again,
  // with the two did calls after them.
  EXPECT_THAT(*log, ElementsAre("detail.didLoad", "root.willDisappear", "detail.willAppear",
                                "root.didDisappear", "detail.didAppear"));
  EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "Detail");
  ASSERT_TRUE(nav->navigationBar()->backButton());
  log->clear();

  // The bar's back button pops, as a person would.
  ASSERT_TRUE(Interaction::tap(nav->navigationBar()->backButton()));
  advance(NavigationController::kTransitionDuration);
  // The pop mirrors the push: the leaving screen is told first in both the will and the did pair.
  // No didLoad appears for root, whose view was kept while it lay under detail.
  EXPECT_THAT(*log, ElementsAre("detail.willDisappear", "root.willAppear", "detail.didDisappear", "root.didAppear"));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_FALSE(detail->parentViewController());
}

TEST_P(ViewControllersTest, ATitleViewNarrowedOnASmallBarTakesItsWidthBackWhenTheBarGrows) {
  auto root = make("root");
  auto title = std::make_shared<View>(Rect(0, 0, 400, 44));
  // As the application's two-line titles do: it follows the bar's width.
  title->setAutoresizingMask(Autoresizing::FlexibleWidth);
  root->navigationItem()->setTitleView(title);
  auto item = [] { return BarButtonItem::withTitle("Account", BarButtonItemStyle::Plain, {}); };
  root->navigationItem()->setRightBarButtonItems({item(), item()});
  auto nav = NavigationController::withRoot(root);
  auto window = showWindow(nav);
  // The loop visits the other idiom first and then comes back to the test's own. The tablet run
  // therefore goes phone, then tablet: the title is squeezed below 200 and has to get its 400
  // back, which fails if the bar remembers the narrowed width as the wanted one. The phone run
  // goes the opposite way.
  const auto other = GetParam() == UserInterfaceIdiom::Pad ? UserInterfaceIdiom::Phone : UserInterfaceIdiom::Pad;
  for (const auto idiom : {other, GetParam()}) {
    Application::shared().setIdiom(idiom);
    window->layoutIfNeeded();
    const double bar = nav->navigationBar()->width();
    if (idiom == UserInterfaceIdiom::Pad) {
      EXPECT_EQ(title->width(), 400) << bar;
    } else {
      EXPECT_LT(title->width(), 200) << bar;
    }
    // The title is centred on the bar itself and not in the room left beside the two right-hand
    // items, so its middle lies at half the bar's width, give or take half a point.
    EXPECT_NEAR(title->frame().midX(), bar / 2, 0.5);
  }
  // A turn of the tablet keeps it whole.
  Application::shared().setIdiom(UserInterfaceIdiom::Pad);
  for (const auto orientation : {InterfaceOrientation::LandscapeRight, InterfaceOrientation::Portrait}) {
    // The clock is not advanced after this call, so a turn of duration 0 has to be in force when
    // it returns.
    Application::shared().rotate(orientation, 0);
    window->layoutIfNeeded();
    EXPECT_EQ(title->width(), 400) << nav->navigationBar()->width();
  }
  // A title view its owner resizes keeps the new size.
  title->setFrame({0, 0, 200, 30});
  // Marks the bar itself, so that the last check holds after a real layout pass. The bar must now
  // take 200 as the wanted width; still going by the earlier 400, it would widen the title again.
  nav->navigationBar()->setNeedsLayout();
  window->layoutIfNeeded();
  EXPECT_EQ(title->width(), 200);
}

// A controller has one parent, so adding detail to root takes it off the navigation stack while
// its push is still running. The end of that transition must then settle on root. Finished as
// first planned, it would take root's view off the screen, and detail's view with it, as that is
// now a subview of root's.
TEST_P(ViewControllersTest, AScreenTakenOffTheStackDuringItsPushLeavesTheScreenUnderItShown) {
  auto root = make("root");
  auto nav = NavigationController::withRoot(root);
  auto window = showWindow(nav);
  auto detail = make("detail");
  nav->pushViewController(detail, true);
  // Drops the calls made when the push began, root.willDisappear among them, so that the checks
  // below see what came after the interruption.
  log->clear();
  // Before the push is over, the root takes the screen as a child of its own (a side panel).
  root->addChildViewController(detail);
  root->view()->addSubview(detail->view());
  detail->didMoveToParentViewController(root);
  advance(NavigationController::kTransitionDuration);
  EXPECT_EQ(nav->topViewController(), root);
  EXPECT_EQ(detail->parentViewController(), root);
  EXPECT_EQ(root->view()->superview(), nav->view());
  EXPECT_EQ(root->view()->window(), window);
  EXPECT_EQ(root->appearanceState(), AppearanceState::Appeared);
  // Contains is used in place of ElementsAre because the calls detail gets while changing parents
  // are left open here. What is fixed is that root ends with its didAppear and hears no
  // didDisappear.
  EXPECT_THAT(*log, ::testing::Contains("root.didAppear"));
  EXPECT_THAT(*log, ::testing::Not(::testing::Contains("root.didDisappear")));
}

TEST_P(ViewControllersTest, TheBackButtonTitleTakesTheBarButtonItemsTextAttributes) {
  const Color gray = Color::rgba(0.2, 0.2, 0.2);
  // Set before the navigation controller is created, so its bar is built with these attributes in
  // force.
  Appearance::shared().barButtonItemTitleTextAttributes.foregroundColor = gray;
  Appearance::shared().barButtonItemTitleTextAttributes.font = Font::systemFont(15);
  auto root = make("root");
  root->setTitle("Home");
  auto nav = NavigationController::withRoot(root);
  showWindow(nav);
  nav->pushViewController(make("detail"), false);
  auto back = nav->navigationBar()->backButton();
  ASSERT_TRUE(back);
  // The back button takes its title from the screen one goes back to, so it reads "Home" although
  // the pushed detail has no title.
  EXPECT_EQ(back->titleForState(ControlState::Normal), "Home");
  EXPECT_EQ(back->currentTitleColor(), gray);
  EXPECT_EQ(back->titleLabel()->font().pointSize(), 15);
  // The appearance settings are shared by the process, so they are cleared for the tests that
  // follow.
  Appearance::shared().reset();
}

TEST_P(ViewControllersTest, AnUntitledBackButtonStillShowsTheBarsChevron) {
  // The previous screen asks for an arrow only; the bar has no indicator image of the application's.
  auto root = make("root");
  // The back item belongs to the screen underneath: it is set on root and shows once detail lies
  // above it.
  root->navigationItem()->setBackBarButtonItem(BarButtonItem::withTitle("", BarButtonItemStyle::Plain, nullptr));
  auto nav = NavigationController::withRoot(root);
  showWindow(nav);
  nav->pushViewController(make("detail"), false);
  auto back = nav->navigationBar()->backButton();
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->currentImage());
  // With an empty title there is no text to give the button a size, so the chevron must be an
  // image with a width of its own, and the button must still be at least 44 wide.
  EXPECT_GT(back->currentImage()->size().width, 0);
  EXPECT_GE(back->frame().size.width, 44);
}

// A presentation orders its calls differently from a push: the incoming screen's willAppear comes
// before the presenter's willDisappear. The links between the two controllers are set at once,
// while the did calls and the completion wait for the end of the animation.
TEST_P(ViewControllersTest, ModalPresentationRunsAppearanceCallsAndRefusesASecond) {
  auto root = make("root");
  showWindow(root);
  log->clear();
  auto modal = make("modal");
  bool presented = false;
  root->present(modal, true, [&] { presented = true; });
  EXPECT_THAT(*log, ElementsAre("modal.didLoad", "modal.willAppear", "root.willDisappear"));
  EXPECT_EQ(root->presentedViewController(), modal);
  EXPECT_EQ(modal->presentingViewController(), root);
  EXPECT_FALSE(presented);
  advance(0.3);
  EXPECT_TRUE(presented);
  EXPECT_THAT(*log, ElementsAre("modal.didLoad", "modal.willAppear", "root.willDisappear", "root.didDisappear",
                                "modal.didAppear"));

  auto second = make("second");
  // A controller presents one screen at a time. The second call is ignored without an error: modal
  // stays, and second gets no presenter.
  root->present(second, false);
  EXPECT_EQ(root->presentedViewController(), modal);
  EXPECT_FALSE(second->presentingViewController());
  log->clear();

  bool dismissed = false;
  // Called on the presented screen itself, and yet it ends root's presentation. Without animation
  // the four appearance calls and the completion have run by the time dismiss returns, so no
  // advance is needed.
  modal->dismiss(false, [&] { dismissed = true; });
  EXPECT_TRUE(dismissed);
  EXPECT_THAT(*log, ElementsAre("modal.willDisappear", "root.willAppear", "modal.didDisappear", "root.didAppear"));
  EXPECT_FALSE(root->presentedViewController());
}

// What stands on the key window hears when it changes, without asking: another window made key,
// and none left at a reset. The same window made key again, or shown again, is no change.
TEST_P(ViewControllersTest, KeyWindowObserversHearEachChangeOfTheKeyWindow) {
  // Observers stay for the life of the process: one, counting for every case.
  static const auto changes = std::make_shared<int>(0);
  // The body runs once for each idiom in the same process. The static initialiser adds the
  // observer on the first run alone; a second observer on the same counter would make one change
  // count as two.
  static const bool observed = [] {
    Application::addKeyWindowObserver([] { ++*changes; });
    return true;
  }();
  (void)observed;
  // Counts are taken relative to this value, because the counter lives on between runs. When the
  // other idiom's run has just added its four changes, for example, this one starts from 4.
  const int before = *changes;
  auto first = showWindow(make("first"));
  EXPECT_EQ(*changes, before + 1) << "the first window made key";
  first->makeKeyAndVisible();
  first->makeKeyWindow();
  EXPECT_EQ(*changes, before + 1) << "the same window again";
  auto second = showWindow(make("second"));
  EXPECT_EQ(Application::shared().keyWindow(), second);
  EXPECT_EQ(*changes, before + 2) << "another window made key";
  first->makeKeyWindow();
  EXPECT_EQ(*changes, before + 3) << "the first one back";
  Application::shared().reset();
  EXPECT_EQ(*changes, before + 4) << "no key window left";
  Application::shared().reset();
  EXPECT_EQ(*changes, before + 4) << "none before, none after";
}

TEST_P(ViewControllersTest, OverCurrentContextKeepsThePresenterOnScreen) {
  auto root = make("root");
  showWindow(root);
  log->clear();
  auto overlay = make("overlay");
  overlay->setModalPresentationStyle(ModalPresentationStyle::OverCurrentContext);
  root->present(overlay, false);
  // The entries are the overlay's own. Root stays on screen beneath it, so it gets neither
  // willDisappear nor didDisappear, and the three calls have run without an advance as nothing is
  // animated.
  EXPECT_THAT(*log, ElementsAre("overlay.didLoad", "overlay.willAppear", "overlay.didAppear"));
  EXPECT_FALSE(root->view()->isHidden());
}

TEST_P(ViewControllersTest, FormSheetIsCentredOnTabletAndFullScreenOnPhone) {
  auto root = make("root");
  auto window = showWindow(root);
  auto sheet = make("sheet");
  sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  root->present(sheet, false);
  const Rect f = sheet->view()->frame();
  if (Application::shared().isPad()) {
    // No preferred content size was set, so this is the size a form sheet takes by default. The
    // presenter's view stays in place around it.
    EXPECT_EQ(f.size, (Size{540, 620}));
    EXPECT_FALSE(root->view()->isHidden());
    // The screen behind stays visible but dimmed.
    auto backdrop = sheet->presentationController()->containerView();
    ASSERT_TRUE(backdrop);
    ASSERT_TRUE(backdrop->backgroundColor());
    // The exact shade is left open: above 0.2 the backdrop does dim, and below 0.8 the screen
    // behind can still be seen through it.
    EXPECT_GT(backdrop->backgroundColor()->alpha, 0.2);
    EXPECT_LT(backdrop->backgroundColor()->alpha, 0.8);
  } else {
    // On the phone the same style adapts to the whole window, so root's view is hidden and there
    // is no backdrop to look at.
    EXPECT_EQ(f, window->bounds());
    EXPECT_TRUE(root->view()->isHidden());
  }
}

// A presentation that keeps the presenter's view in place under a screen over the whole window.
class WholeWindowCover : public TransitioningDelegate {
 public:
  // Supplies the presentation for a screen whose style is Custom. KeepsPresenter inherits the
  // constructors of the base class and changes one answer, so sizing and the rest remain the base
  // class's.
  std::shared_ptr<PresentationController> presentationController(const std::shared_ptr<ViewController>& presented,
                                                                 const std::shared_ptr<ViewController>& presenting,
                                                                 const std::shared_ptr<ViewController>&) override {
    class KeepsPresenter : public PresentationController {
     public:
      using PresentationController::PresentationController;
      // With false the covered field stays in the view tree. It cannot lose the focus through the
      // removal of its view, so the presentation has to take the focus away itself.
      bool shouldRemovePresentersView() const override { return false; }
    };
    return std::make_shared<KeepsPresenter>(presented, presenting);
  }
};

// A screen that puts the focus in a field of its own as it comes.
class FocusingViewController : public ViewController {
 public:
  void viewDidLoad() override {
    field = std::make_shared<TextField>(Rect(20, 100, 200, 30));
    view()->addSubview(field);
  }
  // Relies on viewDidLoad having run, since field is null until then. The logs in the tests above
  // show that order, with didLoad ahead of willAppear.
  void viewWillAppear(bool) override { field->becomeFirstResponder(); }
  std::shared_ptr<TextField> field;
};

// The keyboard goes with its field: a screen over the whole window takes the focus from a field it
// covers; one that leaves the field in sight (a sheet on the tablet, an alert) does not.
TEST_P(ViewControllersTest, AScreenOverTheWholeWindowTakesTheFocusAndTheKeyboardFromAFieldItCovers) {
  const bool pad = Application::shared().isPad();
  struct Case {
    const char* what;
    // A factory, so that the controller is created inside its own case, after the root's window
    // and focused field are in place.
    std::function<std::shared_ptr<ViewController>()> make;
    // Whether root's field is still first responder once the screen is up. The keyboard's
    // visibility is expected to follow it, except where the new screen brings a focused field of
    // its own.
    bool keepsField;
    // Must be set just for a FocusingViewController, because the loop casts to that type without
    // checking.
    bool focusesItsOwn;
  };
  auto cover = std::make_shared<WholeWindowCover>();
  const Case cases[] = {
      {"full screen", [] { return std::make_shared<ViewController>(); }, false, false},
      {"a custom presentation over the whole window, the presenter kept",
       [cover] {
         auto vc = std::make_shared<ViewController>();
         vc->setModalPresentationStyle(ModalPresentationStyle::Custom);
         vc->setTransitioningDelegate(cover);
         return vc;
       },
       false, false},
      {"a form sheet", [] {
         auto vc = std::make_shared<ViewController>();
         // This style fills the window on the phone and leaves the field in sight on the tablet,
         // so the expected keepsField of this row is the value of pad.
         vc->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
         return vc;
       },
       pad, false},
      {"an alert",
       [] {
         std::shared_ptr<ViewController> alert =
             AlertController::make(std::string("Title"), std::string("Message"), AlertControllerStyle::Alert);
         return alert;
       },
       true, false},
      {"a screen that focuses its own field", [] { return std::make_shared<FocusingViewController>(); }, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto root = make("root");
    showWindow(root);
    auto field = std::make_shared<TextField>(Rect(20, 60, 200, 30));
    root->view()->addSubview(field);
    // These are assertions because the rest depends on them. If the tap did not focus the field
    // and raise the keyboard, the rows that expect the focus to be lost would pass without showing
    // anything.
    ASSERT_TRUE(Interaction::tap(field));
    ASSERT_TRUE(field->isFirstResponder());
    ASSERT_TRUE(Application::shared().keyboard().isVisible());
    auto shown = c.make();
    root->present(shown, true);
    advance(1);
    ASSERT_EQ(root->presentedViewController(), shown);
    EXPECT_EQ(field->isFirstResponder(), c.keepsField);
    if (c.focusesItsOwn) {
      auto own = std::static_pointer_cast<FocusingViewController>(shown)->field;
      // Taking the focus from the covered field must not undo what the new screen did in its
      // viewWillAppear. The keyboard therefore stays up, though root's field has lost it.
      EXPECT_TRUE(own->isFirstResponder());
      EXPECT_TRUE(Application::shared().keyboard().isVisible()) << "the new screen's field has it";
    } else {
      EXPECT_EQ(Application::shared().keyboard().isVisible(), c.keepsField);
    }
    shown->dismiss(false);
    advance(1);
    // Gives up whatever focus is left after the dismissal, so that the next case starts with no
    // focused field and has to raise the keyboard by its own tap.
    Application::shared().sendResignFirstResponder();
  }
}

class PopoverDelegate : public PopoverPresentationControllerDelegate {
 public:
  // None means no adaptation: the pop-over stays one on the phone as well, where it would
  // otherwise fill the screen.
  ModalPresentationStyle adaptivePresentationStyle(PresentationController&) override {
    return ModalPresentationStyle::None;
  }
  bool popoverPresentationControllerShouldDismissPopover(PopoverPresentationController&) override {
    // Counted before the answer is given, so a refused dismissal raises asked as well, whereas
    // dismissed rises once the pop-over has gone.
    ++asked;
    return allow;
  }
  void popoverPresentationControllerDidDismissPopover(PopoverPresentationController&) override { ++dismissed; }
  // The rectangle comes by reference, and the shifted value is kept as the new source rectangle.
  // The view is left as it was.
  void willRepositionPopover(PopoverPresentationController&, Rect& rect, std::shared_ptr<View>&) override {
    rect = rect.offsetBy(10, 0);
    ++repositioned;
  }
  int asked = 0, dismissed = 0, repositioned = 0;
  bool allow = true;
};

TEST_P(ViewControllersTest, PopoverAsksItsDelegateBeforeATapOutsideDismissesIt) {
  auto root = make("root");
  showWindow(root);
  auto anchor = std::make_shared<View>(Rect(100, 100, 40, 40));
  root->view()->addSubview(anchor);
  auto content = make("popover");
  content->setModalPresentationStyle(ModalPresentationStyle::Popover);
  content->setPreferredContentSize({280, 200});
  auto delegate = std::make_shared<PopoverDelegate>();
  auto pop = content->popoverPresentationController();
  pop->setSourceView(anchor);
  pop->setSourceRect(anchor->bounds());
  pop->setPermittedArrowDirections(PopoverArrowDirection::Up);
  pop->setDelegate(delegate);
  root->present(content, false);
  EXPECT_EQ(content->view()->frame().size, (Size{280, 200}));
  // The anchor covers y from 100 to 140, and an arrow pointing up puts the pop-over below it, so
  // the content cannot begin above 140.
  EXPECT_GE(content->view()->frame().minY(), 140);

  // A turn places the pop-over anew and consults the delegate once. The source rectangle began at
  // the anchor's bounds, x 0, and the delegate's shift makes it 10.
  Application::shared().rotate(InterfaceOrientation::LandscapeLeft, 0);
  EXPECT_EQ(delegate->repositioned, 1);
  EXPECT_EQ(pop->sourceRect().x(), 10);

  // First a refusal, then a consent. Both taps ask, so asked ends at 2, but one of them closes the
  // pop-over, so dismissed ends at 1.
  delegate->allow = false;
  EXPECT_FALSE(Interaction::tapOutsidePopover());
  EXPECT_EQ(root->presentedViewController(), content);
  delegate->allow = true;
  EXPECT_TRUE(Interaction::tapOutsidePopover());
  EXPECT_EQ(delegate->asked, 2);
  EXPECT_EQ(delegate->dismissed, 1);
  EXPECT_FALSE(root->presentedViewController());
}

TEST_P(ViewControllersTest, AlertReportsTheChosenActionAndItsField) {
  auto root = make("root");
  showWindow(root);
  auto alert = AlertController::make(std::string("Title"), std::string("Message"), AlertControllerStyle::Alert);
  std::vector<std::string> chosen;
  alert->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel, [&](AlertAction& a) { chosen.push_back(a.title()); }));
  // The handler reads the field when it runs, not when the action is made, so it sees the final
  // text. It could not read it here: the field is added a few lines further down.
  alert->addAction(AlertAction::make("OK", AlertActionStyle::Default, [&](AlertAction& a) {
    chosen.push_back(a.title() + ":" + alert->textFields().front()->text());
  }));
  alert->addTextField([](TextField& f) { f.setPlaceholder("Code"); });
  root->present(alert, false);
  ASSERT_EQ(Interaction::visibleAlert(), alert);
  ASSERT_TRUE(Interaction::tap(alert->textFields().front()));
  Interaction::type("42");
  // Actions keep the order in which they were added, so index 1 is OK. Disabling it must block
  // each way of choosing it: by title here, and by Return below.
  alert->actions()[1]->setEnabled(false);
  EXPECT_FALSE(Interaction::chooseAlertAction("OK"));
  // Return with its choice disabled chooses nothing, and the typing stays in the field.
  Interaction::pressReturn();
  EXPECT_EQ(Interaction::visibleAlert(), alert);
  EXPECT_TRUE(alert->textFields().front()->isFirstResponder());
  // The field kept both the focus and its text through the Return, so this digit goes on after
  // "42" and makes "427".
  Interaction::type("7");
  EXPECT_EQ(alert->textFields().front()->text(), "427");
  alert->actions()[1]->setEnabled(true);
  // Tapping the button on screen chooses it too.
  ASSERT_TRUE(Interaction::tap(alert->buttonForAction(alert->actions()[1])));
  // One entry proves that neither the attempt by title nor the Return ran the handler while OK was
  // disabled.
  EXPECT_THAT(chosen, ElementsAre("OK:427"));
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_FALSE(Interaction::visibleAlert());
}

// A screen that does its own thing with Escape (a tour's skip).
class EscapeTakingScreen : public ViewController {
 public:
  // True tells the caller that the key has been used, so nothing else is closed or popped for it.
  // The counter shows how often the screen was asked.
  bool escapePressed() override {
    ++escapes;
    return true;
  }
  int escapes = 0;
};

TEST_P(ViewControllersTest, EscapeDoesWhatTheScreenOnTopDoesAndNeverDropsTypedText) {
  auto root = make("root");
  showWindow(root);
  // pressEscape answers whether something made use of the key. Root stands alone here, so nothing
  // did.
  EXPECT_FALSE(Interaction::pressEscape()) << "nothing presented";

  // An alert closes through its cancel action; one without goes choosing nothing.
  std::vector<std::string> chosen;
  auto alert = AlertController::make(std::string("Title"), std::string("Message"), AlertControllerStyle::Alert);
  alert->addAction(AlertAction::make("OK", AlertActionStyle::Default, [&](AlertAction& a) { chosen.push_back(a.title()); }));
  // Cancel comes last in this alert and first in the next one, so Escape has to find it by its
  // style and not by its position.
  alert->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel, [&](AlertAction& a) { chosen.push_back(a.title()); }));
  root->present(alert, false);
  EXPECT_TRUE(Interaction::pressEscape());
  EXPECT_THAT(chosen, ElementsAre("Cancel"));
  EXPECT_FALSE(root->presentedViewController());

  // One whose field holds typed text stays with it; emptied, it goes through its cancel.
  chosen.clear();
  auto asking = AlertController::make(std::string("Title"), std::string("Message"), AlertControllerStyle::Alert);
  // A null set-up function is accepted: the field is still added, just as it comes.
  asking->addTextField(nullptr);
  asking->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel, [&](AlertAction& a) { chosen.push_back(a.title()); }));
  asking->addAction(AlertAction::make("Send", AlertActionStyle::Default, [&](AlertAction& a) { chosen.push_back(a.title()); }));
  root->present(asking, false);
  advance(0.5);
  // The alert gives its first field the focus without a tap. The typing below goes to the focused
  // field, so it depends on this.
  ASSERT_TRUE(asking->textFields()[0]->isFirstResponder());
  ASSERT_TRUE(Interaction::typeKeys("a@b.c"));
  // True although nothing closes: keeping the typed text counts as handling the key, which goes no
  // further.
  EXPECT_TRUE(Interaction::pressEscape());
  advance(0.5);
  EXPECT_EQ(root->presentedViewController(), asking) << "the typed text stays";
  EXPECT_EQ(asking->textFields()[0]->text(), "a@b.c");
  EXPECT_TRUE(chosen.empty());
  ASSERT_TRUE(Interaction::deleteBackward(5));
  EXPECT_TRUE(Interaction::pressEscape());
  advance(0.5);
  EXPECT_THAT(chosen, ElementsAre("Cancel"));
  EXPECT_FALSE(root->presentedViewController());

  // The screen on top of a presented navigation controller takes it first.
  auto tour = std::make_shared<EscapeTakingScreen>();
  auto navigation = NavigationController::withRoot(make("first"));
  navigation->pushViewController(tour, false);
  root->present(navigation, false);
  EXPECT_TRUE(Interaction::pressEscape());
  EXPECT_EQ(tour->escapes, 1);
  // What is presented is the navigation controller, but its top screen was asked and used the key,
  // so the presentation stays.
  EXPECT_EQ(root->presentedViewController(), navigation);
  navigation->dismiss(false);

  // A presented screen closes through its close, unless a field in it holds typed text.
  auto form = make("form");
  auto field = std::make_shared<TextField>(Rect{10, 80, 200, 30});
  form->view()->addSubview(field);
  // The handler is stored in the form's bar item, so it holds root weakly and does not keep it
  // alive. Once root has gone, lock gives null and the close does nothing.
  std::weak_ptr<ViewController> weakRoot = root;
  form->navigationItem()->setLeftBarButtonItem(BarButtonItem::withTitle("Close", BarButtonItemStyle::Plain, [weakRoot](BarButtonItem&) {
    // Dismissed through the presenter and with animation, which is why the clock is advanced
    // before the last check.
    if (auto r = weakRoot.lock()) r->dismiss(true);
  }));
  auto formNavigation = NavigationController::withRoot(form);
  root->present(formNavigation, false);
  ASSERT_TRUE(Interaction::tap(field));
  Interaction::type("42.50");
  EXPECT_TRUE(Interaction::pressEscape());
  EXPECT_EQ(root->presentedViewController(), formNavigation) << "the typed text stays";
  EXPECT_EQ(field->text(), "42.50");
  // Takes back the five characters of "42.50". With the field empty, Escape reaches the Close item
  // and its handler dismisses the form.
  Interaction::deleteBackward(5);
  EXPECT_TRUE(Interaction::pressEscape());
  advance(0.5);
  EXPECT_FALSE(root->presentedViewController());
}

// Escape leaves a presented screen only the way a person could: its close item, a share sheet's
// cancel, a tap outside a pop-over. A screen that offers no way out (a list to choose from after
// a login) stays, and so does whatever it shows.
TEST_P(ViewControllersTest, EscapeLeavesAPresentedScreenOnlyThroughAWayOutItOffers) {
  enum class Shown { Bare, NavigationWithoutItems, NavigationWithClose, Popover, ShareSheet };
  struct Case {
    const char* name;
    Shown shown;
    // The expected answer for each idiom. They differ for the pop-over alone: on the phone it
    // fills the screen, which leaves no outside to tap and so no way out for Escape to take.
    bool closesOnPhone, closesOnTablet;
  };
  const Case cases[] = {
      {"a screen with nothing to close it", Shown::Bare, false, false},
      {"a list to choose from, no item in its bar", Shown::NavigationWithoutItems, false, false},
      {"a close item at the left of its bar", Shown::NavigationWithClose, true, true},
      {"a pop-over (full screen on the phone)", Shown::Popover, false, true},
      {"a share sheet", Shown::ShareSheet, true, true},
  };
  const bool tablet = GetParam() == UserInterfaceIdiom::Pad;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = make("root");
    showWindow(root);
    auto source = std::make_shared<View>(Rect{10, 40, 44, 44});
    root->view()->addSubview(source);
    int closeTaps = 0;
    std::vector<std::string> shared;
    std::shared_ptr<ViewController> shown;
    auto screen = make("choose");
    switch (c.shown) {
      case Shown::Bare: shown = screen; break;
      case Shown::NavigationWithoutItems: shown = NavigationController::withRoot(screen); break;
      case Shown::NavigationWithClose: {
        std::weak_ptr<ViewController> weakRoot = root;
        // Counting in the handler tells a close through the item from a bare dismissal. This row
        // must end with one tap, the others with none.
        screen->navigationItem()->setLeftBarButtonItem(
            BarButtonItem::withTitle("Close", BarButtonItemStyle::Plain, [&closeTaps, weakRoot](BarButtonItem&) {
              ++closeTaps;
              if (auto r = weakRoot.lock()) r->dismiss(true);
            }));
        shown = NavigationController::withRoot(screen);
        break;
      }
      case Shown::Popover:
        shown = screen;
        // No delegate is set in this row, so the pop-over is free to adapt to the full screen on
        // the phone.
        shown->setModalPresentationStyle(ModalPresentationStyle::Popover);
        shown->popoverPresentationController()->setSourceView(source);
        shown->popoverPresentationController()->setSourceRect(source->bounds());
        break;
      case Shown::ShareSheet: {
        auto sheet = std::make_shared<ActivityViewController>(std::vector<std::string>{"A review"});
        // Tested for null, since a share sheet need not be a pop-over. Where it is one, it needs a
        // view and a rectangle to point at.
        if (auto popover = sheet->popoverPresentationController()) {
          popover->setSourceView(source);
          popover->setSourceRect(source->bounds());
        }
        // A cancelled sheet reports an empty type and completed false, so the entry recorded is
        // ":cancelled" with nothing in front of it.
        sheet->setCompletion([&shared](const std::string& type, bool completed) {
          shared.push_back(type + (completed ? ":done" : ":cancelled"));
        });
        shown = sheet;
        break;
      }
    }
    root->present(shown, false);
    advance(0.5);
    // Asserted before the key is pressed, so that a screen that did not come up is not taken for
    // one that Escape closed.
    ASSERT_EQ(root->presentedViewController(), shown);
    const bool closes = tablet ? c.closesOnTablet : c.closesOnPhone;
    EXPECT_EQ(Interaction::pressEscape(), closes);
    advance(0.5);
    // The answer above is checked at once, the outcome after the clock has moved, because the
    // Close handler dismisses with animation. The two must agree: a key reported as handled has
    // closed the screen, and one reported as unused has left it.
    EXPECT_EQ(root->presentedViewController() == nullptr, closes);
    EXPECT_EQ(closeTaps, c.shown == Shown::NavigationWithClose ? 1 : 0) << "through its own close";
    if (c.shown == Shown::ShareSheet) {
      EXPECT_EQ(shared, std::vector<std::string>{":cancelled"});
    }
    if (!closes) {
      // Nor does a second Escape take it away.
      EXPECT_FALSE(Interaction::pressEscape());
      advance(0.5);
      EXPECT_EQ(root->presentedViewController(), shown);
      // Code can still dismiss a screen that Escape may not, and the test does so before it goes
      // on to the next case.
      root->dismiss(false);
      advance(0.5);
    }
  }
}

// Every pop-up goes with Escape without anything chosen (its cancel runs when it has one), and
// a sheet or a pop-over with a tap beside it too; a centred alert waits for an answer or Escape.
// Without a cancel, Escape goes through a lone button that only acknowledges (its handler runs),
// leaves one whose lone button acts open, and a block (one that must be answered) stays.
TEST_P(ViewControllersTest, EveryPopUpGoesWithEscapeAndASheetWithATapOutsideChoosingNothing) {
  enum class Shown { AlertWithoutCancel, AlertAcknowledged, AlertWithCancel, AlertToAnswer, SheetWithoutCancel,
                     SheetOfOneAction, SheetWithCancel, ShareSheet, Popover, FormSheetWithClose };
  enum class Way { Escape, TapOutside };
  struct Case {
    const char* name;
    Shown shown;
    Way way;
    bool closes;  // on the tablet; the phone shows a form sheet over the whole screen: no outside
    // What the pop-up reports as chosen ("": nothing), on the phone and on the tablet (where a
    // sheet is a pop-over: a tap beside it goes as a tap outside any pop-over, no cancel run).
    const char* heardOnPhone;
    // Differs from the phone in two rows. A tap beside a sheet with a cancel is heard as "Cancel"
    // on the phone and as nothing on the tablet. A tap beside the form sheet is heard as "Close"
    // on the tablet and as nothing on the phone, where it fills the window.
    const char* heardOnTablet;
  };
  const Case cases[] = {
      {"an alert whose one button acts, Escape", Shown::AlertWithoutCancel, Way::Escape, false, "", ""},
      {"an alert whose one button acts, a tap outside", Shown::AlertWithoutCancel, Way::TapOutside, false, "", ""},
      {"an alert whose one button acknowledges, Escape", Shown::AlertAcknowledged, Way::Escape, true, "OK", "OK"},
      {"an alert whose one button acknowledges, a tap outside", Shown::AlertAcknowledged, Way::TapOutside, false, "", ""},
      {"an alert with a cancel, Escape", Shown::AlertWithCancel, Way::Escape, true, "Cancel", "Cancel"},
      {"an alert that must be answered, Escape", Shown::AlertToAnswer, Way::Escape, false, "", ""},
      {"an alert that must be answered, a tap outside", Shown::AlertToAnswer, Way::TapOutside, false, "", ""},
      {"a sheet of two choices, Escape", Shown::SheetWithoutCancel, Way::Escape, true, "", ""},
      {"a sheet whose one button acts, Escape", Shown::SheetOfOneAction, Way::Escape, false, "", ""},
      {"a sheet of two choices, a tap outside", Shown::SheetWithoutCancel, Way::TapOutside, true, "", ""},
      {"a sheet with a cancel, Escape", Shown::SheetWithCancel, Way::Escape, true, "Cancel", "Cancel"},
      {"a sheet with a cancel, a tap outside", Shown::SheetWithCancel, Way::TapOutside, true, "Cancel", ""},
      {"a share sheet, Escape", Shown::ShareSheet, Way::Escape, true, ":cancelled", ":cancelled"},
      {"a share sheet, a tap outside", Shown::ShareSheet, Way::TapOutside, true, ":cancelled", ":cancelled"},
      {"a pop-over, a tap outside", Shown::Popover, Way::TapOutside, true, "", ""},
      {"a form sheet with a close, a tap outside", Shown::FormSheetWithClose, Way::TapOutside, true, "", "Close"},
  };

  const bool tablet = GetParam() == UserInterfaceIdiom::Pad;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = make("root");
    showWindow(root);
    auto source = std::make_shared<View>(Rect{10, 300, 44, 44});
    root->view()->addSubview(source);
    std::vector<std::string> heard;
    std::shared_ptr<ViewController> shown;
    auto popoverDelegate = std::make_shared<PopoverDelegate>();
    // The handlers refer to heard, which is local to one pass of the loop. Each case therefore
    // begins with an empty list, and the pop-up is dismissed before the list goes out of scope.
    auto record = [&heard](AlertAction& a) { heard.push_back(a.title()); };
    const bool sheet = c.shown == Shown::SheetWithoutCancel || c.shown == Shown::SheetWithCancel ||
                       c.shown == Shown::SheetOfOneAction;
    if (c.shown == Shown::ShareSheet) {
      auto share = std::make_shared<ActivityViewController>(std::vector<std::string>{"A review"});
      share->setCompletion([&heard](const std::string& type, bool completed) {
        heard.push_back(type + (completed ? ":done" : ":cancelled"));
      });
      shown = share;
    } else if (c.shown == Shown::Popover) {
      shown = make("pop-over");
      shown->setModalPresentationStyle(ModalPresentationStyle::Popover);
      shown->setPreferredContentSize({200, 120});
      // It stays a pop-over on the phone too, so that there is an outside to tap.
      shown->popoverPresentationController()->setDelegate(popoverDelegate);
    } else if (c.shown == Shown::FormSheetWithClose) {
      auto screen = make("filters");
      std::weak_ptr<ViewController> weakRoot = root;
      screen->navigationItem()->setLeftBarButtonItem(
          BarButtonItem::withTitle("Close", BarButtonItemStyle::Plain, [&heard, weakRoot](BarButtonItem&) {
            heard.push_back("Close");
            if (auto r = weakRoot.lock()) r->dismiss(true);
          }));
      shown = NavigationController::withRoot(screen);
      // Style and size go on the navigation controller, because that is the screen being
      // presented. Set on the screen inside it, they would not describe the presentation.
      shown->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
      shown->setPreferredContentSize({400, 300});
    } else {
      auto alert = AlertController::make(std::string("Why?"), std::nullopt,
                                         sheet ? AlertControllerStyle::ActionSheet : AlertControllerStyle::Alert);
      auto first = AlertAction::make(sheet ? "Not ready" : c.shown == Shown::AlertAcknowledged ? "OK" : "Update",
                                     AlertActionStyle::Default, record);
      // True for the acknowledging rows alone. It lets Escape press the lone button, so heard gets
      // "OK"; a tap outside still does nothing. The lone "Update" button, left at false, is not
      // pressed by either.
      first->setAcknowledges(c.shown == Shown::AlertAcknowledged);
      alert->addAction(first);
      // A second choice changes what Escape does. With two choices and no cancel the sheet closes
      // and nothing is chosen, while a sheet with a single button that acts stays open.
      if (sheet && c.shown != Shown::SheetOfOneAction) {
        alert->addAction(AlertAction::make("Never again", AlertActionStyle::Destructive, record));
      }
      if (c.shown == Shown::AlertWithCancel || c.shown == Shown::SheetWithCancel) {
        alert->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel, record));
      }
      alert->setModalInPopover(c.shown == Shown::AlertToAnswer);
      shown = alert;
    }
    // Done once for whichever kinds have a pop-over controller, the action sheets on the tablet
    // among them. A kind without one gives null and needs no anchor.
    if (auto popover = shown->popoverPresentationController()) {
      popover->setSourceView(source);
      popover->setSourceRect(source->bounds());
    }
    root->present(shown, false);
    advance(0.5);
    ASSERT_EQ(root->presentedViewController(), shown);
    if (c.way == Way::Escape) {
      EXPECT_EQ(Interaction::pressEscape(), c.closes);
    } else {
      // A real tap through the hit test, on what lies beside the pop-up.
      EXPECT_EQ(Interaction::tapOutside(), tablet || c.shown != Shown::FormSheetWithClose);
    }
    advance(0.5);
    const std::string expected = tablet ? c.heardOnTablet : c.heardOnPhone;
    // The closes column holds for the tablet, so the form sheet on the phone is corrected here:
    // true && (false || false) gives false, and it must still be presented. The other rows keep
    // their value on both idioms.
    EXPECT_EQ(root->presentedViewController() == nullptr, c.closes && (tablet || c.shown != Shown::FormSheetWithClose));
    // An empty expectation stands for no report at all, so it becomes an empty list and not a list
    // holding one empty string.
    EXPECT_EQ(heard, expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
    // Runs for each case, whether or not the pop-up has already gone, so that the next one starts
    // with nothing presented.
    root->dismiss(false);
    advance(0.5);
  }
}

// A tap outside a pop-over that holds typed text does what Escape does there: the pop-over stays
// with the text (or the screen's own way out runs), its delegate not even asked. Emptied, the
// same tap closes it as before.
TEST_P(ViewControllersTest, ATapOutsideAPopoverNeverDropsTypedText) {
  enum class Holds { Field, TextView, PushedScreenWithField, ScreenTakingEscape };
  const struct {
    const char* name;
    Holds holds;
  } cases[] = {
      {"a field", Holds::Field},
      {"a text view", Holds::TextView},
      {"a field on a screen pushed in it", Holds::PushedScreenWithField},
      {"a field on a screen that takes Escape itself", Holds::ScreenTakingEscape},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = make("root");
    showWindow(root);
    auto source = std::make_shared<View>(Rect{10, 300, 44, 44});
    root->view()->addSubview(source);
    std::shared_ptr<ViewController> screen;
    // Set in the row whose screen takes Escape and null in the others. The checks below use it as
    // the sign for whether to count escapes.
    std::shared_ptr<EscapeTakingScreen> taking;
    if (c.holds == Holds::ScreenTakingEscape) {
      taking = std::make_shared<EscapeTakingScreen>();
      screen = taking;
    } else {
      screen = make("note");
    }
    std::shared_ptr<View> input;
    if (c.holds == Holds::TextView) {
      input = std::make_shared<TextView>(Rect{10, 60, 180, 50});
    } else {
      input = std::make_shared<TextField>(Rect{10, 60, 180, 30});
    }
    screen->view()->addSubview(input);
    // What is presented and what holds the input can differ. In the pushed row the pop-over
    // belongs to the navigation controller while the text sits on its top screen, so the search
    // for typed text has to reach down into the stack.
    std::shared_ptr<ViewController> shown = screen;
    if (c.holds == Holds::PushedScreenWithField) {
      auto navigation = NavigationController::withRoot(make("first"));
      navigation->pushViewController(screen, false);
      shown = navigation;
    }
    shown->setModalPresentationStyle(ModalPresentationStyle::Popover);
    shown->setPreferredContentSize({220, 160});
    // It stays a pop-over on the phone too, so that there is an outside to tap.
    auto delegate = std::make_shared<PopoverDelegate>();
    auto popover = shown->popoverPresentationController();
    popover->setDelegate(delegate);
    popover->setSourceView(source);
    popover->setSourceRect(source->bounds());
    root->present(shown, false);
    advance(0.5);
    ASSERT_EQ(root->presentedViewController(), shown);
    // The two input classes are told apart by their dynamic type. The static cast holds because
    // input is a TextField whenever it is not a TextView.
    auto text = [&] {
      if (auto view = std::dynamic_pointer_cast<TextView>(input)) return view->text();
      return std::static_pointer_cast<TextField>(input)->text();
    };

    ASSERT_TRUE(Interaction::tap(input));
    ASSERT_TRUE(Interaction::type("Table 4"));
    // True because the tap did land on something beside the pop-over. That the pop-over stayed is
    // what the next checks show.
    EXPECT_TRUE(Interaction::tapOutside()) << "a real tap beside it, through the hit test";
    advance(0.5);
    EXPECT_EQ(root->presentedViewController(), shown) << "the typed text stays";
    EXPECT_EQ(text(), "Table 4");
    // Typed text is looked at before the delegate, so a delegate that would allow the dismissal,
    // as this one does, gets no chance to.
    EXPECT_EQ(delegate->asked, 0);
    EXPECT_EQ(delegate->dismissed, 0);
    if (taking) {
      EXPECT_EQ(taking->escapes, 1) << "as Escape: the screen's own way out";
    }
    // The same dismissal asked for directly, without a hit test, and here the answer does mean
    // "closed". The screen that takes Escape is asked once more, so its count goes 1 for the tap,
    // 2 for this call and 3 for the Escape below.
    EXPECT_FALSE(Interaction::tapOutsidePopover());
    EXPECT_TRUE(Interaction::pressEscape());
    advance(0.5);
    EXPECT_EQ(root->presentedViewController(), shown) << "Escape keeps it too";
    EXPECT_EQ(text(), "Table 4");
    if (taking) {
      EXPECT_EQ(taking->escapes, 3) << "each way asked the screen";
    }

    // Nothing typed: the tap closes it, the delegate asked and told.
    EXPECT_TRUE(Interaction::deleteBackward(7));
    EXPECT_EQ(text(), "");
    EXPECT_TRUE(Interaction::tapOutside());
    advance(0.5);
    EXPECT_FALSE(root->presentedViewController());
    // One question and one notice, both from this last tap. The earlier attempts left no trace on
    // the delegate.
    EXPECT_EQ(delegate->asked, 1);
    EXPECT_EQ(delegate->dismissed, 1);
    if (taking) {
      EXPECT_EQ(taking->escapes, 3) << "the empty one goes as before, not through Escape";
    }
  }
}

// Escape on a pushed screen goes back as the bar offers it: the back button, or the one item the
// screen shows in its place (its own back); a screen holding typed text stays; a root screen, a
// hidden bar, a back a tap cannot reach or a screen that takes the key itself leave the stack as
// it is.
TEST_P(ViewControllersTest, EscapeOnAPushedScreenGoesBackTheWayTheBarDoes) {
  enum class Back { Button, OwnItem, TwoItems, HiddenBar, TypedText, RootOnly, ScreenTakesIt, Covered };
  struct Case {
    const char* name;
    Back back;
    // The answer expected from pressEscape, which is not the same as having gone back. With typed
    // text, or a screen that takes the key itself, it is true while the stack still holds two
    // screens.
    bool handled;
    // 1 when the pushed screen was popped and 2 when it stayed. The root row starts with one
    // screen and must keep it.
    std::size_t stackAfter;
    int ownBackTaps;
  };
  const Case cases[] = {
      {"the bar's back button", Back::Button, true, 1, 0},
      {"the screen's own back item", Back::OwnItem, true, 1, 1},
      {"two left items: none is the way back", Back::TwoItems, false, 2, 0},
      {"the bar hidden", Back::HiddenBar, false, 2, 0},
      {"a field holds typed text", Back::TypedText, true, 2, 0},
      {"a root screen", Back::RootOnly, false, 1, 0},
      {"the screen takes Escape itself", Back::ScreenTakesIt, true, 2, 0},
      {"an overlay over the window takes the taps", Back::Covered, false, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto first = make("first");
    auto navigation = NavigationController::withRoot(first);
    showWindow(navigation);
    int ownBackTaps = 0;
    // Stays null in the root row, which pushes nothing and skips the set-up below.
    std::shared_ptr<ViewController> pushed;
    if (c.back == Back::ScreenTakesIt) {
      pushed = std::make_shared<EscapeTakingScreen>();
    } else if (c.back != Back::RootOnly) {
      pushed = make("pushed");
    }
    if (pushed) {
      if (c.back == Back::OwnItem || c.back == Back::TwoItems) {
        // Held weakly because the item belongs to a screen on this controller's own stack. A
        // strong pointer would keep the navigation controller alive through the screen it owns.
        std::weak_ptr<NavigationController> weak = navigation;
        auto own = BarButtonItem::withTitle("Back", BarButtonItemStyle::Plain, [&ownBackTaps, weak](BarButtonItem&) {
          ++ownBackTaps;
          if (auto nav = weak.lock()) nav->popViewController(true);
        });
        std::vector<std::shared_ptr<BarButtonItem>> items{own};
        // With two left items there is no single one that stands for the way back, so Escape must
        // not pick the first, even though it would pop.
        if (c.back == Back::TwoItems) items.push_back(BarButtonItem::withTitle("Edit", BarButtonItemStyle::Plain, {}));
        pushed->navigationItem()->setLeftBarButtonItems(items);
      }
      navigation->pushViewController(pushed, false);
      // Hidden after the push, so the stack does hold two screens and there is somewhere to go
      // back to. What is gone is the button that would do it.
      if (c.back == Back::HiddenBar) navigation->setNavigationBarHidden(true);
      if (c.back == Back::TypedText) {
        auto field = std::make_shared<TextField>(Rect{10, 60, 200, 30});
        pushed->view()->addSubview(field);
        ASSERT_TRUE(Interaction::tap(field));
        Interaction::type("42");
      }
    }
    std::shared_ptr<View> cover;
    if (c.back == Back::Covered) {
      auto window = navigation->view()->window();
      ASSERT_TRUE(window);
      // Added last and as large as the window, so the hit test finds it in front of the bar. The
      // back button is still there, but a tap cannot reach it, and Escape keeps to what a tap
      // could do.
      cover = std::make_shared<View>(window->bounds());
      window->addSubview(cover);
    }
    EXPECT_EQ(Interaction::pressEscape(), c.handled);
    if (cover) cover->removeFromSuperview();
    // The pop is animated. The rows that expect no pop wait just as long, so one that came late
    // would still show in the count.
    advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(navigation->viewControllers().size(), c.stackAfter);
    EXPECT_EQ(ownBackTaps, c.ownBackTaps);
  }
}

TEST_P(ViewControllersTest, ActionSheetOnTabletIsAPopover) {
  auto root = make("root");
  showWindow(root);
  auto sheet = AlertController::make(std::nullopt, std::nullopt, AlertControllerStyle::ActionSheet);
  sheet->addAction(AlertAction::make("Delete", AlertActionStyle::Destructive, {}));
  sheet->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel, {}));
  // Text fields belong to alerts. On an action sheet the request is ignored, as the empty list
  // below shows.
  sheet->addTextField({});
  EXPECT_TRUE(sheet->textFields().empty());
  // The style is settled when the sheet is made, from the idiom in force at that moment, so it can
  // be read before the sheet is presented.
  EXPECT_EQ(sheet->modalPresentationStyle(), Application::shared().isPad() ? ModalPresentationStyle::Popover
                                                                          : ModalPresentationStyle::OverFullScreen);
  root->present(sheet, false);
  // The explicit type selects the overload that goes by index and not by title. Index 1 is Cancel,
  // which has an empty handler: choosing it still closes the sheet.
  EXPECT_TRUE(Interaction::chooseAlertAction(std::size_t{1}));
  EXPECT_FALSE(root->presentedViewController());
}

TEST_P(ViewControllersTest, ChildTransitionSwapsViewsAndReportsFinished) {
  auto container = make("container");
  showWindow(container);
  auto a = make("a");
  auto b = make("b");
  container->addChildViewController(a);
  container->view()->addSubview(a->view());
  a->didMoveToParentViewController(container);
  log->clear();
  // The containment calls come in two halves. The new child is added and the old one told of its
  // leaving before the transition; the completion then removes the old one and tells the new one
  // that it has arrived.
  container->addChildViewController(b);
  a->willMoveToParentViewController(nullptr);
  // An optional tells "not called yet" from "called with false", which a plain bool could not.
  std::optional<bool> finished;
  container->transition(a, b, 0.24, 0, [&] { b->view()->setAlpha(1); }, [&](bool f) {
    a->removeFromParentViewController();
    b->didMoveToParentViewController(container);
    finished = f;
  });
  EXPECT_FALSE(finished);
  advance(0.24);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(*finished);
  // The view of b loads inside the transition, after a.willDisappear, because nothing had asked
  // for it earlier.
  EXPECT_THAT(*log, ElementsAre("a.willDisappear", "b.didLoad", "b.willAppear", "a.didDisappear", "b.didAppear"));
  // The test does not take this view off itself, so the transition, or the removal of a from its
  // parent, must have done it.
  EXPECT_FALSE(a->view()->superview());
  EXPECT_EQ(container->childViewControllers(), (std::vector<std::shared_ptr<ViewController>>{b}));
}

TEST_P(ViewControllersTest, StoryboardScenesSeguesAndUnwinding) {
  Storyboard::clearRegistry();
  // The last argument marks the initial scene, the one instantiateInitialViewController gives
  // below. The factory runs when a scene is instantiated, not now.
  Storyboard::registerScene("Main", "list", [this] { return make("list"); }, true);
  Storyboard::registerScene("Main", "detail", [this] { return make("detail"); });
  Storyboard::registerSegue("Main", "list", "seg_detail", {"detail", SegueKind::Push, {}});
  // A storyboard without registered scenes gives null, and so does an unknown scene identifier
  // further down. Callers have to check both.
  EXPECT_FALSE(Storyboard::named("Missing"));
  auto board = Storyboard::named("Main");
  ASSERT_TRUE(board);
  EXPECT_FALSE(board->instantiateViewController("nope"));
  auto list = board->instantiateInitialViewController();
  ASSERT_TRUE(list);
  bool unwound = false;
  // The action is registered on the destination, and detail's performUnwind has to find it there.
  // The lambda refers to the local list by reference, so the action stored in the controller does
  // not own that controller.
  list->addUnwindAction("seg_unwindToList", [&](StoryboardSegue& s) {
    unwound = s.destinationViewController() == list;
  });
  auto nav = NavigationController::withRoot(list);
  showWindow(nav);
  // A push segue needs a navigation controller around its source, which is why list was wrapped in
  // one and shown first.
  list->performSegue("seg_detail");
  advance(NavigationController::kTransitionDuration);
  auto detail = nav->topViewController();
  ASSERT_NE(detail, list);
  EXPECT_EQ(detail->storyboardIdentifier(), "detail");
  EXPECT_TRUE(detail->performUnwind("seg_unwindToList"));
  advance(NavigationController::kTransitionDuration);
  EXPECT_TRUE(unwound);
  EXPECT_EQ(nav->topViewController(), list);
  EXPECT_FALSE(list->performUnwind("seg_unknown"));
  // The registry is static and its factories captured this fixture, so they must be gone before
  // the fixture is destroyed.
  Storyboard::clearRegistry();
}

TEST_P(ViewControllersTest, BarButtonItemsTapLikeButtons) {
  auto root = make("root");
  auto nav = NavigationController::withRoot(root);
  showWindow(nav);
  int taps = 0;
  auto item = BarButtonItem::withTitle("Edit", BarButtonItemStyle::Plain, [&](BarButtonItem&) { ++taps; });
  root->navigationItem()->setRightBarButtonItem(item);
  // The item was added after the window had been laid out, so the bar needs another pass before it
  // has a view to hand out for it.
  nav->view()->layoutIfNeeded();
  auto button = nav->navigationBar()->viewForItem(item);
  ASSERT_TRUE(button);
  EXPECT_TRUE(Interaction::tap(button));
  // A second way to the same handler, starting from the item and not from its button. Together
  // they make the two taps counted below.
  EXPECT_TRUE(Interaction::tapBarButtonItem(item));
  EXPECT_EQ(taps, 2);
  // A custom view's button: "tapping" the item fires the button's actions.
  auto custom = Button::create();
  int customTaps = 0;
  custom->addTarget(nullptr, [&](Control&) { ++customTaps; }, ControlEvent::TouchUpInside);
  // This item stands in no bar. Its tap goes straight to the custom button, so neither a window
  // nor a layout is needed.
  BarButtonItem::withCustomView(custom)->tap();
  EXPECT_EQ(customTaps, 1);
}

// Gives the tests above their parameter: without an instantiation the TEST_P bodies are not run.
// Each one runs once as Phone and once as Tablet, the suffix coming from idiomName.
INSTANTIATE_TEST_SUITE_P(Idioms, ViewControllersTest,
                         ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad), idiomName);

}  // namespace
}  // namespace ui::testing
