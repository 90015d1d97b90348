#include <gmock/gmock.h>

#include "Source/uikit/Alert.h"
#include "Source/uikit/MTPopupViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "UIKitTestSupport.h"

namespace uikit_testing {
namespace {

using ::testing::ElementsAre;

class AlertTest : public UIKitTest {
 protected:
  std::vector<std::string> titles(const std::shared_ptr<Alert>& alert) {
    std::vector<std::string> out;
    for (auto& a : alert->controller()->actions()) out.push_back(a->title());
    return out;
  }
  std::vector<std::string> events;
  Alert::CancelBlock cancel = [this] { events.push_back("cancel"); };
  Alert::ActionsBlock actions = [this](long i, const std::string& text) {
    events.push_back(std::to_string(i) + ":" + text);
  };
};

TEST_P(AlertTest, ButtonsFollowTheCancelTitleAndTheActionTitles) {
  struct Case {
    const char* name;
    Alert::Title cancelTitle;
    Alert::ActionTitles actionTitles;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"nothing: the dismiss button", std::nullopt, std::nullopt, {"Dismiss"}},
      {"empty cancel title counts as none", std::string(""), std::vector<std::string>{}, {"Dismiss"}},
      {"actions without cancel", std::nullopt, std::vector<std::string>{"A", "B"}, {"A", "B"}},
      {"cancel first, then actions", std::string("No"), std::vector<std::string>{"A", "B"}, {"No", "A", "B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto alert = Alert::initWithTitle(std::string("T"), std::nullopt, c.cancelTitle, cancel, c.actionTitles, actions);
    EXPECT_EQ(titles(alert), c.expected);
    EXPECT_EQ(alert->controller()->actions().front()->style(),
              c.expected.front() == "A" ? ui::AlertActionStyle::Default : ui::AlertActionStyle::Cancel);
  }
  auto bare = Alert::initWithTitle(std::string("T"), std::string("M"), ui::AlertControllerStyle::Alert);
  EXPECT_TRUE(bare->controller()->actions().empty());
}

TEST_P(AlertTest, ChosenActionsReportIndexAndTextAndCancelRunsItsOwnBlock) {
  auto alert = Alert::showAlertWithTitle(std::string("Redeem"), std::string("Which one?"), std::string("Cancel"), cancel,
                                         std::vector<std::string>{"First", "Second"}, actions);
  ASSERT_EQ(ui::Interaction::visibleAlert(), alert->controller());
  alert.reset();  // the dialog keeps its alert while it is shown
  EXPECT_TRUE(ui::Interaction::chooseAlertAction("Second"));
  EXPECT_FALSE(ui::Interaction::visibleAlert());
  auto again = Alert::showAlertWithTitle(std::string("Redeem"), std::nullopt, std::string("Cancel"), cancel,
                                         std::vector<std::string>{"First", "Second"}, actions);
  std::weak_ptr<Alert> weak = again;
  again.reset();
  EXPECT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));  // the cancel button
  EXPECT_THAT(events, ElementsAre("1:", "cancel"));
  EXPECT_TRUE(weak.expired());  // released once the dialog is gone
}

TEST_P(AlertTest, TextFieldTextReachesTheActionsAndDrivesEnabling) {
  auto alert = Alert::initWithTitle(std::string("Code"), std::nullopt, true,
                                    [](ui::TextField& f) { f.setKeyboardType(ui::KeyboardType::NumberPad); }, true,
                                    std::string("Cancel"), cancel, std::vector<std::string>{"Redeem"}, actions);
  const auto& buttons = alert->controller()->actions();
  ASSERT_EQ(buttons.size(), 2u);
  ASSERT_EQ(alert->controller()->textFields().size(), 1u);
  EXPECT_FALSE(buttons[1]->isEnabled());
  EXPECT_TRUE(buttons[0]->isEnabled());
  ASSERT_TRUE(alert->show());
  auto field = alert->controller()->textFields().front();
  ASSERT_TRUE(ui::Interaction::tap(field));
  EXPECT_EQ(ui::Application::shared().keyboard().type(), ui::KeyboardType::NumberPad);
  ui::Interaction::type("1");
  EXPECT_TRUE(buttons[1]->isEnabled());
  ui::Interaction::deleteBackward();
  EXPECT_FALSE(buttons[1]->isEnabled());
  EXPECT_TRUE(buttons[0]->isEnabled());
  EXPECT_FALSE(ui::Interaction::chooseAlertAction("Redeem"));
  ui::Interaction::type("42");
  EXPECT_TRUE(ui::Interaction::chooseAlertAction("Redeem"));
  EXPECT_THAT(events, ElementsAre("0:42"));
  // Another field's changes are ignored.
  ui::TextField other;
  alert->textFieldChangedWithSender(other);
}

TEST_P(AlertTest, FieldEdgeCases) {
  auto prefilled = Alert::initWithTitle(std::nullopt, std::nullopt, true, [](ui::TextField& f) { f.setText("7"); }, true,
                                        std::nullopt, {}, std::vector<std::string>{"Go"}, actions);
  EXPECT_TRUE(prefilled->controller()->actions()[0]->isEnabled());
  auto noField = Alert::initWithTitle(std::nullopt, std::nullopt, false, {}, true, std::nullopt, {},
                                      std::vector<std::string>{"Go"}, actions);
  EXPECT_TRUE(noField->controller()->actions()[0]->isEnabled());
  bool handlerRan = false;
  auto sheet = Alert::initWithTitle(std::nullopt, std::nullopt, ui::AlertControllerStyle::ActionSheet, true,
                                    [&](ui::TextField&) { handlerRan = true; }, true, std::nullopt, {},
                                    std::vector<std::string>{"Go"}, actions);
  EXPECT_TRUE(sheet->controller()->textFields().empty());
  EXPECT_FALSE(handlerRan);
  EXPECT_TRUE(sheet->controller()->actions()[0]->isEnabled());
}

TEST_P(AlertTest, ShowAnswersWhetherSomethingWasPresented) {
  auto sheet = Alert::initWithTitle(std::nullopt, std::nullopt, ui::AlertControllerStyle::ActionSheet, std::nullopt,
                                    {}, std::vector<std::string>{"Go"}, actions);
  EXPECT_EQ(sheet->show(), !isPad());
  EXPECT_EQ(root->presentedViewController() != nullptr, !isPad());
  if (!isPad()) ui::Interaction::chooseAlertAction("Go");

  advance(1);
  Alert::setActiveModalViewControllerProvider([] { return std::shared_ptr<ui::ViewController>(); });
  auto nowhere = Alert::initWithTitle(std::string("B"), std::nullopt, std::string("OK"));
  EXPECT_FALSE(nowhere->show());
  EXPECT_EQ(Alert::numberOfWaitingAlerts(), 0u);
  EXPECT_EQ(events, isPad() ? std::vector<std::string>{} : std::vector<std::string>{"0:"});
}

// An alert asked for while another is up is not lost: it comes up once the one before it has
// been dismissed, each in the order asked, whether the host is the alert itself (the shell's
// active modal controller) or the screen under it.
TEST_P(AlertTest, AlertsAskedForWhileOneIsUpComeUpInTurnOnceEachIsDismissed) {
  for (bool hostIsTheScreen : {false, true}) {
    SCOPED_TRACE(hostIsTheScreen ? "host: the screen under the alert" : "host: the top presented controller");
    if (hostIsTheScreen) Alert::setActiveModalViewControllerProvider([this] { return root; });
    auto title = [] {
      auto alert = ui::Interaction::visibleAlert();
      return alert ? alert->alertTitle().value_or("") : std::string("<none>");
    };
    auto update = Alert::showAlertWithTitle(std::string("Update"), std::nullopt, std::string("Later"));
    ASSERT_EQ(title(), "Update");
    // The deal's error and then a second message, while the update alert is up.
    auto error = Alert::initWithTitle(std::string("Campaign error"), std::nullopt, std::string("OK"));
    auto message = Alert::initWithTitle(std::string("Message"), std::nullopt, std::string("OK"));
    EXPECT_TRUE(error->show()) << "waits for its turn";
    EXPECT_TRUE(message->show());
    EXPECT_EQ(Alert::numberOfWaitingAlerts(), 2u);
    error.reset();
    message.reset();  // the waiting alerts are kept by the queue
    advance(1);
    EXPECT_EQ(title(), "Update");
    for (const char* next : {"Campaign error", "Message"}) {
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
      advance(1);
      EXPECT_EQ(title(), next);
    }
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
    advance(1);
    EXPECT_EQ(title(), "<none>");
    EXPECT_EQ(Alert::numberOfWaitingAlerts(), 0u);
  }
}

// An alert about a screen that comes while another is up (the screen's own bare confirmation, or
// an alert over what it presents) waits, and comes up over that screen once the other is dismissed.
TEST_P(AlertTest, AScreensAlertWaitsBehindAnyAlertThatIsUpAndComesUpOverThatScreen) {
  auto title = [] {
    auto alert = ui::Interaction::visibleAlert();
    return alert ? alert->alertTitle().value_or("") : std::string("<none>");
  };
  auto screen = std::make_shared<ui::ViewController>();
  root->present(screen, false);
  advance(1);
  auto confirmation = Alert::makeController(std::string("Confirm"), std::nullopt, ui::AlertControllerStyle::Alert);
  confirmation->addAction(ui::AlertAction::make("Cancel", ui::AlertActionStyle::Cancel, {}));
  screen->present(confirmation, true);
  advance(1);
  ASSERT_EQ(title(), "Confirm");
  auto error = Alert::initWithTitle(std::string("Failed"), std::nullopt, std::string("OK"));
  EXPECT_TRUE(error->showFrom(screen));
  EXPECT_EQ(Alert::numberOfWaitingAlerts(), 1u);
  advance(1);
  EXPECT_EQ(title(), "Confirm");
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Cancel"));
  advance(1);
  EXPECT_EQ(title(), "Failed");
  EXPECT_EQ(error->controller()->presentingViewController(), screen);
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("OK"));
  advance(1);
  EXPECT_EQ(title(), "<none>");
  // Nothing up: it comes up at once, over what the screen presents.
  auto over = std::make_shared<ui::ViewController>();
  screen->present(over, false);
  advance(1);
  auto notice = Alert::initWithTitle(std::string("Notice"), std::nullopt, std::string("OK"));
  EXPECT_TRUE(notice->showFrom(screen));
  EXPECT_EQ(notice->controller()->presentingViewController(), over);
}

// An alert taken down unanswered with the screen it was shown over (that screen dismissed, the
// window given a new root) comes back over what is on top then, a block first and the others in
// their order; nothing comes up over a screen on its way out. One answered goes for good.
TEST_P(AlertTest, AnAlertTakenDownWithItsScreenComesBackInLine) {
  auto title = [] {
    auto alert = ui::Interaction::visibleAlert();
    return alert ? alert->alertTitle().value_or("") : std::string("<none>");
  };
  auto screen = std::make_shared<ui::ViewController>();
  root->present(screen, false);
  advance(1);
  auto update = Alert::showAlertWithTitle(std::string("Update"), std::nullopt, std::string("Later"));
  advance(1);
  ASSERT_EQ(update->controller()->presentingViewController(), screen);
  Alert::showAlertWithTitle(std::string("Message"), std::nullopt, std::string("OK"));
  auto block = Alert::initWithTitle(std::string("Blocked"), std::nullopt, std::string("Understood"));
  EXPECT_TRUE(block->showAhead());
  EXPECT_EQ(title(), "Blocked") << "at once, over the alert that is up";
  EXPECT_EQ(Alert::numberOfWaitingAlerts(), 1u);

  root->dismiss(true);  // the screen goes, and what it presents with it
  advance(0.1);
  EXPECT_EQ(title(), "<none>") << "over the screen on its way out";
  EXPECT_EQ(Alert::numberOfWaitingAlerts(), 3u);
  advance(1);
  EXPECT_EQ(title(), "Blocked");
  EXPECT_EQ(block->controller()->presentingViewController(), root);

  auto newRoot = std::make_shared<ui::ViewController>();
  window->setRootViewController(newRoot);
  advance(1);
  EXPECT_EQ(title(), "Blocked");
  EXPECT_EQ(block->controller()->presentingViewController(), newRoot);

  for (const char* next : {"Update", "Message", "<none>"}) {
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
    advance(1);
    EXPECT_EQ(title(), next);
  }
  EXPECT_EQ(Alert::numberOfWaitingAlerts(), 0u);
}

// A pop-up of the application's own: a view over the whole window with one button that takes it
// away.
class TestPopup : public KVPopupView {
 public:
  static std::shared_ptr<TestPopup> make(const std::shared_ptr<ui::Window>& window) {
    auto popup = std::make_shared<TestPopup>();
    popup->button = std::make_shared<ui::Button>();
    popup->button->setFrame({20, 200, 200, 44});
    popup->button->setTitle("Answer");
    std::weak_ptr<TestPopup> weak = popup;
    popup->button->addTarget(popup.get(), [weak](ui::Control&) {
      if (auto self = weak.lock()) self->removeFromSuperview();
    }, ui::ControlEvent::TouchUpInside);
    popup->addSubview(popup->button);
    Alert::showPopup([popup, window]() -> std::shared_ptr<ui::View> {
      popup->addInView(window, false);
      return popup;
    });
    return popup;
  }
  std::shared_ptr<ui::Button> button;
};

std::string shownTitle() {
  auto alert = ui::Interaction::visibleAlert();
  return alert ? alert->alertTitle().value_or("") : std::string("<none>");
}

// A block comes at once over what is up (an alert, a pop-up of the application's own, a screen),
// never waiting for it to be answered; what it covered takes no input while it is up, and is
// there again once it has gone; an alert asked for meanwhile waits for its turn behind both.
TEST_P(AlertTest, ABlockComesAtOnceOverWhatIsUpAndWhatItCoveredComesBack) {
  enum class Cover { alert, popup, screen };
  struct Case {
    const char* name;
    Cover cover;
  };
  const Case cases[] = {{"an alert", Cover::alert}, {"a pop-up", Cover::popup}, {"a screen", Cover::screen}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<TestPopup> popup;
    auto screen = std::make_shared<ui::ViewController>();
    switch (c.cover) {
      case Cover::alert: Alert::showAlertWithTitle(std::string("Update"), std::nullopt, std::string("Later")); break;
      case Cover::popup: popup = TestPopup::make(window); break;
      case Cover::screen: root->present(screen, true); break;
    }
    advance(1);
    if (popup) {
      ASSERT_TRUE(Alert::isPopupShown());
    }

    auto block = Alert::initWithTitle(std::string("Blocked"), std::nullopt, std::string("Understood"));
    block->controller()->setModalInPopover(true);
    EXPECT_TRUE(block->showAhead());
    EXPECT_TRUE(block->controller()->presentingViewController()) << "at once";
    EXPECT_EQ(Alert::numberOfWaitingAlerts(), 0u);
    advance(1);
    EXPECT_EQ(shownTitle(), "Blocked");
    if (popup) {
      EXPECT_FALSE(ui::Interaction::tap(popup->button)) << "the pop-up takes a tap under the block";
      EXPECT_FALSE(ui::Interaction::pressEscape());
      EXPECT_TRUE(popup->window()) << "the pop-up is kept";
    }
    Alert::showAlertWithTitle(std::string("Later"), std::nullopt, std::string("OK"));
    advance(1);
    EXPECT_EQ(shownTitle(), "Blocked");
    EXPECT_EQ(Alert::numberOfWaitingAlerts(), 1u);

    // Lifted: what it covered is there again, then the alert asked meanwhile.
    block->controller()->dismissAnswered(true);
    advance(1);
    switch (c.cover) {
      case Cover::alert:
        EXPECT_EQ(shownTitle(), "Update");
        ASSERT_TRUE(ui::Interaction::chooseAlertAction("Later"));
        break;
      case Cover::popup:
        EXPECT_EQ(shownTitle(), "<none>");
        EXPECT_TRUE(Alert::isPopupShown());
        ASSERT_TRUE(ui::Interaction::tap(popup->button));
        break;
      case Cover::screen:
        EXPECT_EQ(screen->presentingViewController(), root);
        break;
    }
    advance(1);
    EXPECT_EQ(shownTitle(), "Later");
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("OK"));
    advance(1);
    EXPECT_EQ(shownTitle(), "<none>");
    root->dismiss(false);
    advance(1);
  }
}

// Nothing is presented over a screen on its way out (it would go with it, or stay over nothing):
// an alert, one about that screen and a block wait until the dismissal has ended, and come up
// over what is on top then; a block then comes over a pop-up that is up, too.
TEST_P(AlertTest, NothingComesUpOverAScreenOnItsWayOut) {
  enum class Way { show, showFrom, showAhead, showAheadWithAPopup };
  struct Case {
    const char* name;
    Way way;
  };
  const Case cases[] = {{"an alert", Way::show},
                        {"an alert about the screen", Way::showFrom},
                        {"a block", Way::showAhead},
                        {"a block, a pop-up up", Way::showAheadWithAPopup}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<TestPopup> popup;
    if (c.way == Way::showAheadWithAPopup) {
      popup = TestPopup::make(window);
      advance(1);
    }
    auto screen = std::make_shared<ui::ViewController>();
    root->present(screen, false);
    advance(1);
    root->dismiss(true);
    advance(0.1);
    ASSERT_TRUE(screen->isBeingDismissed());
    auto alert = Alert::initWithTitle(std::string("Asked"), std::nullopt, std::string("OK"));
    switch (c.way) {
      case Way::show: EXPECT_TRUE(alert->show()); break;
      case Way::showFrom: EXPECT_TRUE(alert->showFrom(screen)); break;
      case Way::showAhead:
      case Way::showAheadWithAPopup: EXPECT_TRUE(alert->showAhead()); break;
    }
    EXPECT_FALSE(alert->controller()->presentingViewController()) << "over the screen on its way out";
    EXPECT_EQ(Alert::numberOfWaitingAlerts(), 1u);
    advance(1);
    EXPECT_EQ(alert->controller()->presentingViewController(), root);
    EXPECT_EQ(shownTitle(), "Asked");
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("OK"));
    advance(1);
    if (popup) {
      EXPECT_TRUE(Alert::isPopupShown()) << "the pop-up is there again";
      ASSERT_TRUE(ui::Interaction::tap(popup->button));
      advance(1);
    }
    EXPECT_EQ(shownTitle(), "<none>");
    EXPECT_EQ(Alert::numberOfWaitingAlerts(), 0u);
  }
}

// A block taken down with its screen while no window is key is kept, and comes up in the window
// that is key next; it is never dropped.
TEST_P(AlertTest, ABlockTakenDownWithoutAKeyWindowComesUpInTheNextOne) {
  auto screen = std::make_shared<ui::ViewController>();
  root->present(screen, false);
  advance(1);
  auto block = Alert::initWithTitle(std::string("Blocked"), std::nullopt, std::string("Understood"));
  ASSERT_TRUE(block->showAhead());
  advance(1);
  ASSERT_EQ(block->controller()->presentingViewController(), screen);

  ui::Application::shared().reset();  // no window is key any more
  ui::Application::shared().setIdiom(GetParam());
  root->dismiss(false);  // the screen goes, the block with it
  EXPECT_EQ(Alert::numberOfWaitingAlerts(), 1u) << "the block was dropped";
  EXPECT_TRUE(Alert::isWaiting(*block->controller()));

  auto nextRoot = std::make_shared<ui::ViewController>();
  auto next = ui::Window::create();
  next->setRootViewController(nextRoot);
  next->makeKeyAndVisible();
  advance(1);
  EXPECT_EQ(block->controller()->presentingViewController(), nextRoot);
  EXPECT_EQ(shownTitle(), "Blocked");
}

TEST_P(AlertTest, RecoveryOptionsBecomeActionsWhoseIndexReachesTheAttempter) {
  // What the screen base does with a module error: its recovery options as the action titles,
  // the chosen index handed to the recovery attempter.
  std::vector<long> attempted;
  const std::vector<std::string> options{"Retry", "Log in again"};
  auto alert = Alert::showAlertWithTitle(std::string("Error"), std::string("The request failed."),
                                         std::string("Cancel"), {}, options,
                                         [&](long index, const std::string&) { attempted.push_back(index); });
  EXPECT_EQ(titles(alert), (std::vector<std::string>{"Cancel", "Retry", "Log in again"}));
  EXPECT_TRUE(ui::Interaction::chooseAlertAction("Log in again"));
  EXPECT_THAT(attempted, ElementsAre(1));
}

TEST_P(AlertTest, TheActionFactoryMakesEveryButton) {
  int made = 0;
  auto original = Alert::alertActionClass();
  Alert::setAlertActionClass([&](const std::string& t, ui::AlertActionStyle s, ui::AlertAction::Handler h) {
    ++made;
    return ui::AlertAction::make(t, s, std::move(h));
  });
  auto alert = Alert::initWithTitle(std::nullopt, std::nullopt, std::string("C"), {}, std::vector<std::string>{"A"},
                                    actions);
  EXPECT_EQ(made, 2);
  // Tests can fire a handler directly.
  auto& action = *alert->controller()->actions()[1];
  action.handler()(action);
  EXPECT_THAT(events, ElementsAre("0:"));
  Alert::setAlertActionClass(original);
}

UIKIT_BOTH_IDIOMS(AlertTest);

}  // namespace
}  // namespace uikit_testing
