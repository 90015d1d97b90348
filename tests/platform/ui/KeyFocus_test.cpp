#include <gmock/gmock.h>

#include <algorithm>

#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TouchRouter.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

// Countries as a list shows them: more rows than fit, so that the keys must scroll.
const std::vector<std::string> kCountries = {
    "Austria", "Belgium", "Canada", "Denmark", "Estonia", "Finland", "France", "Germany", "Greece",
    "Hungary", "Ireland", "Italy", "Japan", "Latvia", "Mexico", "Netherlands", "Norway", "Poland",
    "Portugal", "Spain", "Sweden", "Switzerland", "United Kingdom", "United States"};

class CountryRows : public TableViewDataSource, public TableViewDelegate {
 public:
  int numberOfRows(TableView&, int) override { return static_cast<int>(kCountries.size()); }
  std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath p) override {
    auto cell = t.dequeueReusableCell("row", p);
    cell->textLabel()->setText(kCountries[static_cast<std::size_t>(p.row)]);
    return cell;
  }
  void didSelectRow(TableView&, IndexPath p) override { chosen.push_back(kCountries[static_cast<std::size_t>(p.row)]); }
  std::vector<std::string> chosen;
};

// The same countries as tiles of a grid, each named for the keys.
class CountryTiles : public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  int numberOfItems(CollectionView&, int) override { return 4; }
  std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& c, IndexPath p) override {
    auto cell = c.dequeueReusableCell("tile", p);
    cell->setAccessibilityLabel(kCountries[static_cast<std::size_t>(p.row)]);
    return cell;
  }
  void didSelectItem(CollectionView&, IndexPath p) override { chosen.push_back(kCountries[static_cast<std::size_t>(p.row)]); }
  std::vector<std::string> chosen;
};

// A field whose list of suggestions hangs below it and takes touches there.
class SuggestingField : public TextField {
 public:
  using TextField::TextField;
  bool pointInside(Point p) const override {
    for (const auto& s : subviews()) {
      if (s->frame().contains(p)) return true;
    }
    return TextField::pointInside(p);
  }
};

// A layer over the whole window that takes touches only on its subviews.
class PassThroughLayer : public View {
 public:
  using View::View;
  bool pointInside(Point p) const override {
    for (const auto& s : subviews()) {
      if (s->frame().contains(p)) return true;
    }
    return false;
  }
};

// Counts the Returns a field is asked to act on.
class ReturnCounter : public TextFieldDelegate {
 public:
  bool textFieldShouldReturn(TextField&) override {
    ++returns;
    return false;
  }
  int returns = 0;
};

// A screen with what a desktop user tabs through: a picture button, a field, a segmented
// control, a titled button, a card that takes a tap, and a list.
class KeyFocusTest : public IdiomTest {
 protected:
  void SetUp() override {
    IdiomTest::SetUp();
    screen = std::make_shared<ViewController>();
    window = showWindow(screen);
    auto root = screen->view();
    root->setBackgroundColor(Color::white());
    picture = Button::create(ButtonType::Custom, {10, 30, 44, 44});
    picture->setImage(Image::named("ic_cancel"));
    picture->setAccessibilityLabel("Close");
    picture->addTarget(nullptr, [this](Control&) { log.push_back("close"); }, ControlEvent::TouchUpInside);
    field = std::make_shared<TextField>(Rect(70, 30, 200, 44));
    segments = std::make_shared<SegmentedControl>(std::vector<std::string>{"Pending", "Calendar", "Past"});
    segments->setFrame({10, 90, 300, 30});
    segments->setSelectedSegmentIndex(0);
    segments->addTarget(nullptr, [this](Control&) { log.push_back("segment " + std::to_string(segments->selectedSegmentIndex())); },
                        ControlEvent::ValueChanged);
    titled = Button::create(ButtonType::System, {10, 130, 140, 44});
    titled->setTitle("Accept");
    titled->addTarget(nullptr, [this](Control&) { log.push_back("accept"); }, ControlEvent::TouchUpInside);
    card = std::make_shared<View>(Rect(160, 130, 150, 44));
    card->setBackgroundColor(Color::white(0.9, 1));
    card->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { log.push_back("card"); }));
    table = std::make_shared<TableView>(Rect(0, 190, 320, 220));
    table->registerCell("row", [](const std::string& id) {
      return std::make_shared<TableViewCell>(TableViewCellStyle::Default, id);
    });
    for (const auto& v : std::vector<std::shared_ptr<View>>{table, card, titled, segments, field, picture}) root->addSubview(v);
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->layoutIfNeeded();
  }
  std::vector<std::string> order() {
    std::vector<std::string> out;
    for (const auto& v : Application::shared().keyFocus().focusOrder()) out.push_back(KeyFocus::spokenText(*v));
    return out;
  }
  std::string focused() {
    auto v = Interaction::focusedView();
    return v ? KeyFocus::spokenText(*v) : "(none)";
  }
  // A key pressed on a focused control, and what the control writes down for it.
  struct Press {
    const char* name;
    std::shared_ptr<View> target;
    Key key;
    std::vector<std::string> log;
  };
  // What a key did on an alert: chose `expected` and closed it; or, with nothing expected, chose
  // nothing and left it up (closed here with its first action, for the next case).
  void expectAlertOutcome(const std::vector<std::string>& chosen, const char* expected,
                          const std::shared_ptr<AlertController>& alert) {
    if (expected) {
      EXPECT_EQ(chosen, std::vector<std::string>{expected});
      EXPECT_EQ(Interaction::visibleAlert(), nullptr);
    } else {
      EXPECT_TRUE(chosen.empty());
      ASSERT_EQ(Interaction::visibleAlert(), alert);
      alert->chooseAction(0);
      advance(0.5);
    }
  }
  // The controls a press acts on: both buttons and the card.
  std::vector<Press> pressesThatAct() const {
    return {
        {"picture button, Return", picture, Key::Return, {"close"}},
        {"titled button, Space", titled, Key::Space, {"accept"}},
        {"card, Return", card, Key::Return, {"card"}},
    };
  }
  std::shared_ptr<ViewController> screen;
  std::shared_ptr<Window> window;
  std::shared_ptr<Button> picture, titled;
  std::shared_ptr<TextField> field;
  std::shared_ptr<SegmentedControl> segments;
  std::shared_ptr<View> card;
  std::shared_ptr<TableView> table;
  std::shared_ptr<CountryRows> rows = std::make_shared<CountryRows>();
  std::vector<std::string> log;
};

TEST_P(KeyFocusTest, TabVisitsEveryControlInReadingOrderAndShiftTabGoesBack) {
  field->setPlaceholder("Code");
  const auto stops = order();
  ASSERT_GE(stops.size(), 7u);
  // Picture button (by its name), field, segments, titled button, card, then the list's rows.
  EXPECT_EQ(stops[0], "Close");
  EXPECT_EQ(Application::shared().keyFocus().focusOrder()[1], field);
  EXPECT_EQ(Application::shared().keyFocus().focusOrder()[2], segments);
  EXPECT_EQ(stops[3], "Accept");
  EXPECT_EQ(Application::shared().keyFocus().focusOrder()[4], card);
  EXPECT_EQ(stops[5], "Austria");

  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  EXPECT_EQ(focused(), "Close");
  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  EXPECT_EQ(Interaction::focusedView(), field);
  EXPECT_TRUE(field->isFirstResponder()) << "a field takes the keyboard";
  ASSERT_TRUE(Interaction::typeKeys("42"));
  EXPECT_EQ(field->text(), "42");
  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  EXPECT_EQ(Interaction::focusedView(), segments);
  EXPECT_FALSE(field->isFirstResponder()) << "leaving the field takes the keyboard away";
  ASSERT_TRUE(Interaction::pressKey(Key::Tab, KeyModifier::Shift));
  EXPECT_EQ(Interaction::focusedView(), field);
  ASSERT_TRUE(Interaction::pressKey(Key::Tab, KeyModifier::Shift));
  EXPECT_EQ(focused(), "Close");
  // Backwards from the first control: the last row of the list, scrolled to.
  ASSERT_TRUE(Interaction::pressKey(Key::Tab, KeyModifier::Shift));
  EXPECT_EQ(focused(), "United States");
  EXPECT_GT(table->contentOffset().y, 0);
  // Forwards from the last row: round to the first control again.
  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  EXPECT_EQ(focused(), "Close");
}

TEST_P(KeyFocusTest, TabGoesThroughEveryRowOfAListLongerThanItsView) {
  ASSERT_TRUE(Application::shared().keyFocus().focus(table->cellForRow(IndexPath::forRow(0, 0))));
  std::vector<std::string> visited{focused()};
  for (std::size_t i = 1; i < kCountries.size() + 1; ++i) {
    ASSERT_TRUE(Interaction::pressKey(Key::Tab));
    visited.push_back(focused());
  }
  std::vector<std::string> expected = kCountries;
  expected.push_back("Close");  // then round to the start
  EXPECT_EQ(visited, expected);
}

TEST_P(KeyFocusTest, ReturnAndSpaceActivateTheFocusedControl) {
  auto cases = pressesThatAct();
  cases.push_back({"segments, Return (arrows choose)", segments, Key::Return, {}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    ASSERT_TRUE(Application::shared().keyFocus().focus(c.target));
    Interaction::pressKey(c.key);
    EXPECT_EQ(log, c.log);
  }
  // Nothing focused: Return and Escape press the buttons that stand for them.
  log.clear();
  picture->setKeyEquivalent(Key::Escape);
  titled->setKeyEquivalent(Key::Return);
  Application::shared().keyFocus().pointerUsed();
  ASSERT_TRUE(Interaction::pressKey(Key::Escape));
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  EXPECT_EQ(log, (std::vector<std::string>{"close", "accept"}));
  // A row: Return chooses it as a tap does.
  ASSERT_TRUE(Application::shared().keyFocus().focus(table->cellForRow(IndexPath::forRow(2, 0))));
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  EXPECT_EQ(rows->chosen, std::vector<std::string>{"Canada"});
}

// A held Return or Space presses once: the repeats the system sends while the key is down press
// nothing, on a button, a card, a row or an alert's preferred action; arrows and typing held go on
// moving and typing.
TEST_P(KeyFocusTest, AHeldKeyPressesOnceAndItsRepeatsMoveAndTypeOnly) {
  for (const auto& c : pressesThatAct()) {
    SCOPED_TRACE(c.name);
    log.clear();
    ASSERT_TRUE(Application::shared().keyFocus().focus(c.target));
    ASSERT_TRUE(Interaction::pressKey(c.key));
    for (int i = 0; i < 14; ++i) {
      advance(0.033);
      EXPECT_FALSE(Interaction::pressKey(c.key, KeyModifier::Repeat));
    }
    EXPECT_EQ(log, c.log);
  }
  // The default button, with nothing focused.
  log.clear();
  titled->setKeyEquivalent(Key::Return);
  Application::shared().keyFocus().pointerUsed();
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  for (int i = 0; i < 14; ++i) EXPECT_FALSE(Interaction::pressKey(Key::Return, KeyModifier::Repeat));
  EXPECT_EQ(log, std::vector<std::string>{"accept"});
  // A row: chosen once.
  ASSERT_TRUE(Application::shared().keyFocus().focus(table->cellForRow(IndexPath::forRow(2, 0))));
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  for (int i = 0; i < 14; ++i) Interaction::pressKey(Key::Return, KeyModifier::Repeat);
  EXPECT_EQ(rows->chosen, std::vector<std::string>{"Canada"});
  // A held arrow goes on down the list.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Interaction::pressKey(Key::Down, KeyModifier::Repeat));
  EXPECT_EQ(focused(), "Finland");
  // Return held in a field sends what was typed once.
  auto counter = std::make_shared<ReturnCounter>();
  field->setDelegate(counter);
  ASSERT_TRUE(Application::shared().keyFocus().focus(field));
  ASSERT_TRUE(Interaction::typeKeys("42"));
  Interaction::pressKey(Key::Return);
  for (int i = 0; i < 14; ++i) EXPECT_FALSE(Interaction::pressKey(Key::Return, KeyModifier::Repeat));
  EXPECT_EQ(counter->returns, 1);
  // Backspace held goes on deleting.
  ASSERT_TRUE(Interaction::pressKey(Key::Backspace, KeyModifier::Repeat));
  EXPECT_EQ(field->text(), "4");
}

TEST_P(KeyFocusTest, ArrowsHomeEndAndLettersMoveInTheListAndArrowsChooseSegments) {
  ASSERT_TRUE(Application::shared().keyFocus().focus(segments));
  ASSERT_TRUE(Interaction::pressKey(Key::Right));
  ASSERT_TRUE(Interaction::pressKey(Key::Right));
  ASSERT_TRUE(Interaction::pressKey(Key::Right));  // stays on the last
  EXPECT_EQ(segments->selectedSegmentIndex(), 2);
  ASSERT_TRUE(Interaction::pressKey(Key::Left));
  EXPECT_EQ(segments->selectedSegmentIndex(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"segment 1", "segment 2", "segment 1"}));

  ASSERT_TRUE(Application::shared().keyFocus().focus(table->cellForRow(IndexPath::forRow(0, 0))));
  ASSERT_TRUE(Interaction::pressKey(Key::Down));
  ASSERT_TRUE(Interaction::pressKey(Key::Down));
  EXPECT_EQ(focused(), "Canada");
  ASSERT_TRUE(Interaction::pressKey(Key::Up));
  EXPECT_EQ(focused(), "Belgium");
  ASSERT_TRUE(Interaction::pressKey(Key::End));
  EXPECT_EQ(focused(), "United States");
  ASSERT_TRUE(Interaction::pressKey(Key::Home));
  EXPECT_EQ(focused(), "Austria");
  EXPECT_EQ(table->contentOffset().y, 0);
  // Down past the rows laid out scrolls the list.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Interaction::pressKey(Key::Down));
  EXPECT_EQ(focused(), "Ireland");
  EXPECT_GT(table->contentOffset().y, 0);

  struct Jump {
    const char* typed;
    const char* lands;
  };
  // From Ireland: a letter jumps to the next row with it, a prefix typed quickly to its row,
  // the same letter again goes on; the search wraps round.
  // A space typed within a name belongs to it and presses nothing.
  const Jump jumps[] = {{"p", "Poland"}, {"p", "Portugal"}, {"u", "United Kingdom"}, {"u", "United States"},
                        {"u", "United Kingdom"}, {"a", "Austria"}, {"united s", "United States"}};
  for (const auto& j : jumps) {
    advance(1.5);
    ASSERT_TRUE(Interaction::typeKeys(j.typed)) << j.typed;
    EXPECT_EQ(focused(), j.lands) << j.typed;
  }
  advance(1.5);
  ASSERT_TRUE(Interaction::typeKeys("s"));
  ASSERT_TRUE(Interaction::typeKeys("w"));
  ASSERT_TRUE(Interaction::typeKeys("i"));
  EXPECT_EQ(focused(), "Switzerland");
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  EXPECT_EQ(rows->chosen, std::vector<std::string>{"Switzerland"});
}

// The pause that ends a typed prefix is measured on the monotonic clock: a step of the wall
// clock between two letters neither ends the prefix nor keeps it.
TEST_P(KeyFocusTest, AWallClockStepBetweenLettersMovesNoTypeAheadPause) {
  const struct {
    double wallStep;
    double pause;
    const char* lands;  // after "d", then "e"
  } rows[] = {{-60, 1.5, "Estonia"}, {60, 0.5, "Denmark"}, {-3600, 0.5, "Denmark"}, {3600, 1.5, "Estonia"}};
  ASSERT_TRUE(Application::shared().keyFocus().focus(table->cellForRow(IndexPath::forRow(0, 0))));
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "wall step " << row.wallStep << ", pause " << row.pause);
    advance(1.5);
    ASSERT_TRUE(Interaction::pressKey(Key::Home));
    ASSERT_TRUE(Interaction::typeKeys("d"));
    EXPECT_EQ(focused(), "Denmark");
    foundation::RunLoop::main().stepWallClock(row.wallStep);
    advance(row.pause);
    ASSERT_TRUE(Interaction::typeKeys("e"));
    EXPECT_EQ(focused(), row.lands);
  }
}

TEST_P(KeyFocusTest, DownFromAFieldGoesIntoItsSuggestionsAndReturnChoosesOne) {
  // Suggestions hang below the field as its own subview, as a completion list does.
  table->removeFromSuperview();
  field->removeFromSuperview();
  field = std::make_shared<SuggestingField>(Rect(70, 30, 200, 44));
  screen->view()->addSubview(field);
  field->setClipsToBounds(false);
  auto suggestions = std::make_shared<TableView>(Rect(0, 44, 200, 132));
  suggestions->registerCell("row", [](const std::string& id) {
    return std::make_shared<TableViewCell>(TableViewCellStyle::Default, id);
  });
  field->addSubview(suggestions);
  suggestions->setDataSource(rows);
  suggestions->setDelegate(rows);
  segments->setHidden(true);
  titled->setHidden(true);
  card->setHidden(true);
  window->layoutIfNeeded();
  ASSERT_TRUE(Interaction::tap(field));
  ASSERT_TRUE(Interaction::typeKeys("a"));
  ASSERT_TRUE(Interaction::pressKey(Key::Down));
  EXPECT_EQ(focused(), "Austria");
  ASSERT_TRUE(Interaction::pressKey(Key::Down));
  EXPECT_EQ(focused(), "Belgium");
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  EXPECT_EQ(rows->chosen, std::vector<std::string>{"Belgium"});
}

TEST_P(KeyFocusTest, AlertsTakeReturnForThePreferredActionEscapeForCancelAndKeepTabInside) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, AlertActionStyle>> actions;
    int preferred;  // index, or -1
    Key key;
    const char* chosen;  // nullptr: the alert stays
    bool overField = false;  // shown while a field is being edited: the keys are the alert's
  };
  const Case cases[] = {
      {"preferred", {{"Cancel", AlertActionStyle::Cancel}, {"Unpause", AlertActionStyle::Default}}, 1, Key::Return, "Unpause"},
      {"the only action besides cancel", {{"Not now", AlertActionStyle::Cancel}, {"OK", AlertActionStyle::Default}}, -1,
       Key::Return, "OK"},
      {"escape", {{"Not now", AlertActionStyle::Cancel}, {"OK", AlertActionStyle::Default}}, -1, Key::Escape, "Not now"},
      {"two choices and no preferred one", {{"Call", AlertActionStyle::Default}, {"Mail", AlertActionStyle::Default}}, -1,
       Key::Return, nullptr},
      {"one button only, Return", {{"Dismiss", AlertActionStyle::Cancel}}, -1, Key::Return, "Dismiss"},
      {"one button only, Escape", {{"Dismiss", AlertActionStyle::Cancel}}, -1, Key::Escape, "Dismiss"},
      {"over a field being edited", {{"Cancel", AlertActionStyle::Cancel}, {"Unpause", AlertActionStyle::Default}}, 1,
       Key::Return, "Unpause", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> chosen;
    auto alert = AlertController::make("Unpause this deal?", "", AlertControllerStyle::Alert);
    std::vector<std::shared_ptr<AlertAction>> actions;
    for (const auto& [title, style] : c.actions) {
      actions.push_back(AlertAction::make(title, style, [&chosen, title = title](AlertAction&) { chosen.push_back(title); }));
      alert->addAction(actions.back());
    }
    if (c.preferred >= 0) alert->setPreferredAction(actions[static_cast<std::size_t>(c.preferred)]);
    if (c.overField) {
      ASSERT_TRUE(field->becomeFirstResponder());
    }
    screen->present(alert, false);
    advance(0.5);
    if (c.overField) {
      Interaction::typeKeys("x");
      EXPECT_EQ(field->text(), "");
    }
    // Tab stays among the alert's buttons.
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(Interaction::pressKey(Key::Tab));
      auto v = Interaction::focusedView();
      ASSERT_TRUE(v);
      EXPECT_TRUE(v->isDescendantOf(alert->view().get())) << KeyFocus::spokenText(*v);
    }
    Application::shared().keyFocus().pointerUsed();
    Interaction::pressKey(c.key);
    advance(0.5);
    ASSERT_NO_FATAL_FAILURE(expectAlertOutcome(chosen, c.chosen, alert));
  }
}

// The ring and the caret are one control whatever closed last: a pop-up opened from a button by
// the keys and closed with Escape leaves both on the button, though the screen below gave its
// field the keys while it was covered (as a screen does when it appears again) or the pop-up had
// a field of its own (emptied before Escape: typed text keeps it); Space then presses the button
// and types nothing.
TEST_P(KeyFocusTest, WhenAPopUpClosesTheRingAndTheCaretComeBackTogether) {
  struct Case {
    const char* name;
    bool alertField;  // the pop-up takes the typing in a field of its own
    bool fieldBelow;  // the screen below makes its field first responder while covered
  };
  const Case cases[] = {
      {"the field below took the keys", false, true},
      {"the pop-up's own field", true, false},
      {"both", true, true},
  };
  auto& keys = Application::shared().keyFocus();
  std::shared_ptr<AlertController> alert;
  bool withField = false;
  titled->addTarget(nullptr, [&](Control&) {
    alert = AlertController::make("Rename", "", AlertControllerStyle::Alert);
    if (withField) alert->addTextField([](TextField&) {});
    alert->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel, {}));
    alert->addAction(AlertAction::make("OK", AlertActionStyle::Default, {}));
    screen->present(alert, true);
  }, ControlEvent::TouchUpInside);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    withField = c.alertField;
    ASSERT_TRUE(keys.focus(titled));
    ASSERT_TRUE(Interaction::pressKey(Key::Return));
    advance(0.5);
    ASSERT_TRUE(alert);
    ASSERT_EQ(Interaction::visibleAlert(), alert);
    if (c.alertField) {
      ASSERT_TRUE(alert->textFields().front()->isFirstResponder());
      ASSERT_TRUE(Interaction::typeKeys("ab"));
      EXPECT_EQ(Interaction::focusedView(), alert->textFields().front()) << "the ring goes with the caret";
    }
    if (c.alertField) {
      // Typed text keeps the alert; emptied, Escape closes it.
      ASSERT_TRUE(Interaction::pressKey(Key::Escape));
      advance(0.5);
      ASSERT_EQ(Interaction::visibleAlert(), alert);
      ASSERT_TRUE(alert->textFields().front()->isFirstResponder());
      ASSERT_TRUE(Interaction::deleteBackward(2));
    }
    if (c.fieldBelow) {
      ASSERT_TRUE(field->becomeFirstResponder());
    }
    ASSERT_TRUE(Interaction::pressKey(Key::Escape));
    advance(0.5);
    ASSERT_EQ(Interaction::visibleAlert(), nullptr);
    EXPECT_EQ(Interaction::focusedView(), titled);
    EXPECT_TRUE(keys.showsRing(*titled));
    EXPECT_FALSE(field->isFirstResponder()) << "no caret apart from the ring";
    EXPECT_FALSE(keys.editingResponder());
    EXPECT_FALSE(Application::shared().keyboard().isVisible());
    log.clear();
    ASSERT_TRUE(Interaction::typeKeys(" "));
    advance(0.5);
    EXPECT_EQ(log, std::vector<std::string>{"accept"}) << "Space presses the button";
    EXPECT_EQ(field->text(), "");
    ASSERT_EQ(Interaction::visibleAlert(), alert);
    alert->chooseAction(0);
    advance(0.5);
  }
}

// The button drawn as the default (bold) is the one Return presses, whatever the alert holds: the
// start-up "Update" alert's one choice besides "Dismiss", a sheet's cancel, or none at all.
TEST_P(KeyFocusTest, AlertsDrawAsTheDefaultTheActionReturnPresses) {
  struct Case {
    const char* name;
    AlertControllerStyle style;
    std::vector<std::pair<std::string, AlertActionStyle>> actions;
    int preferred;  // index, or -1
    const char* pressed;  // what Return chooses; nullptr: nothing, and nothing is drawn bold
  };
  const Case cases[] = {
      {"an update to show or dismiss", AlertControllerStyle::Alert,
       {{"Dismiss", AlertActionStyle::Cancel}, {"Show", AlertActionStyle::Default}}, -1, "Show"},
      {"a preferred action", AlertControllerStyle::Alert,
       {{"Cancel", AlertActionStyle::Cancel}, {"Unpause", AlertActionStyle::Default}}, 1, "Unpause"},
      {"a preferred cancel", AlertControllerStyle::Alert,
       {{"Not now", AlertActionStyle::Cancel}, {"Update", AlertActionStyle::Default}}, 0, "Not now"},
      {"a destructive choice besides cancel", AlertControllerStyle::Alert,
       {{"Cancel", AlertActionStyle::Cancel}, {"Log out", AlertActionStyle::Destructive}}, -1, "Cancel"},
      {"two choices besides cancel", AlertControllerStyle::Alert,
       {{"Cancel", AlertActionStyle::Cancel}, {"Call", AlertActionStyle::Default}, {"Mail", AlertActionStyle::Default}},
       -1, nullptr},
      {"one button only", AlertControllerStyle::Alert, {{"Dismiss", AlertActionStyle::Cancel}}, -1, "Dismiss"},
      {"a sheet with its cancel", AlertControllerStyle::ActionSheet,
       {{"Cancel", AlertActionStyle::Cancel}, {"FAQ", AlertActionStyle::Default}, {"Support", AlertActionStyle::Default}},
       -1, "Cancel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> chosen;
    auto alert = AlertController::make("A new version is available", "", c.style);
    std::vector<std::shared_ptr<AlertAction>> actions;
    for (const auto& [title, style] : c.actions) {
      actions.push_back(AlertAction::make(title, style, [&chosen, title = title](AlertAction&) { chosen.push_back(title); }));
      alert->addAction(actions.back());
    }
    if (c.preferred >= 0) alert->setPreferredAction(actions[static_cast<std::size_t>(c.preferred)]);
    screen->present(alert, false);
    advance(0.5);
    // What the person sees: the titles drawn bold.
    std::vector<std::string> bold;
    for (const auto& action : actions) {
      auto button = alert->buttonForAction(action);
      ASSERT_TRUE(button) << action->title();
      if (button->titleLabel()->font() == Font::boldSystemFont(button->titleLabel()->font().pointSize())) {
        bold.push_back(action->title());
      }
    }
    ASSERT_TRUE(Interaction::pressKey(Key::Return) || !c.pressed);
    advance(0.5);
    EXPECT_EQ(bold, chosen) << "drawn as the default, pressed by Return";
    ASSERT_NO_FATAL_FAILURE(expectAlertOutcome(chosen, c.pressed, alert));
  }
}

// A layer over the whole window that lets touches through, as a floating button's is: the alert
// under it keeps its keys, and the button on it stays reachable as it is by the pointer.
TEST_P(KeyFocusTest, AnAlertUnderALayerThatLetsTouchesThroughKeepsItsKeys) {
  std::vector<std::string> chosen;
  auto alert = AlertController::make("Redeem by customer name", "", AlertControllerStyle::Alert);
  alert->addAction(AlertAction::make("Not now", AlertActionStyle::Cancel, [&](AlertAction&) { chosen.push_back("Not now"); }));
  alert->addAction(AlertAction::make("OK", AlertActionStyle::Default, [&](AlertAction&) { chosen.push_back("OK"); }));
  screen->present(alert, false);
  advance(0.5);
  auto overlay = std::make_shared<PassThroughLayer>(window->bounds());
  overlay->setBackgroundColor(Color::clear());
  auto floating = Button::create(ButtonType::Custom, {window->bounds().width() - 60, window->bounds().height() - 60, 44, 44});
  floating->setAccessibilityLabel("New");
  overlay->addSubview(floating);
  overlay->layer()->setZPosition(100);
  window->addSubview(overlay);
  window->layoutIfNeeded();
  const auto order = this->order();
  EXPECT_NE(std::find(order.begin(), order.end(), "OK"), order.end()) << "the alert is still in front";
  EXPECT_NE(std::find(order.begin(), order.end(), "New"), order.end());
  ASSERT_TRUE(Interaction::pressKey(Key::Escape));
  advance(0.5);
  EXPECT_EQ(chosen, std::vector<std::string>{"Not now"});
  EXPECT_EQ(Interaction::visibleAlert(), nullptr);
  overlay->removeFromSuperview();
}

TEST_P(KeyFocusTest, TheRingShowsInThePalettesColourWhileTheKeyboardIsUsed) {
  const Color green = Color::rgba(0.13, 0.55, 0.13);
  Appearance::shared().focusRingColor = green;
  auto ringAt = [&](const std::shared_ptr<View>& v) {
    const auto image = Renderer::render(*window, 1);
    const Rect r = v->convertRectTo(v->bounds(), window.get());
    // Halfway down: a control's ring lies around it, on its outer band; a card's inside its edge.
    const double x = std::dynamic_pointer_cast<Control>(v) ? r.minX() - 4.5 : r.minX() + 1.5;
    return image->pixelAt(static_cast<int>(x), static_cast<int>(r.midY()));
  };
  auto near = [](const Color& a, const Color& b) {
    return std::abs(a.red - b.red) < 0.05 && std::abs(a.green - b.green) < 0.05 && std::abs(a.blue - b.blue) < 0.05;
  };
  EXPECT_FALSE(near(ringAt(titled), green)) << "no ring before the keyboard is used";
  ASSERT_TRUE(Application::shared().keyFocus().focus(titled));
  EXPECT_TRUE(near(ringAt(titled), green));
  EXPECT_FALSE(near(ringAt(card), green));
  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  EXPECT_TRUE(near(ringAt(card), green));
  EXPECT_FALSE(near(ringAt(titled), green)) << "the ring moved";
  // On a control bordered in the same colour the ring still differs from the border: a white
  // line, then the colour again further in.
  titled->layer()->setBorderWidth(1);
  titled->layer()->setBorderColor(green);
  ASSERT_TRUE(Interaction::pressKey(Key::Tab, KeyModifier::Shift));
  ASSERT_EQ(Interaction::focusedView(), titled);
  {
    const auto image = Renderer::render(*window, 1);
    const Rect r = titled->convertRectTo(titled->bounds(), window.get());
    EXPECT_TRUE(near(image->pixelAt(static_cast<int>(r.minX() - 2.5), static_cast<int>(r.midY())), Color::white()));
    EXPECT_TRUE(near(image->pixelAt(static_cast<int>(r.minX() - 1.5), static_cast<int>(r.midY())), green));
  }
  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  // The pointer takes the ring away.
  TouchRouter router;
  router.began(window, {5, 5});
  router.ended({5, 5});
  EXPECT_FALSE(near(ringAt(card), green));
  Appearance::shared().reset();
}

TEST_P(KeyFocusTest, TheRingAroundAControlLeavesItsTitleAsItWas) {
  // A button as large as its title, with a neighbour drawn after it close by.
  auto hugging = Button::create(ButtonType::System, {40, 430, 60, 20});
  hugging->setTitle("Voucher");
  hugging->addTarget(nullptr, [](Control&) {}, ControlEvent::TouchUpInside);
  auto neighbour = std::make_shared<View>(Rect(102, 430, 40, 20));
  neighbour->setBackgroundColor(Color::white(0.8, 1));
  window->rootViewController()->view()->addSubview(hugging);
  window->rootViewController()->view()->addSubview(neighbour);
  const Color green = Color::rgba(0.13, 0.55, 0.13);
  Appearance::shared().focusRingColor = green;
  const auto before = Renderer::render(*window, 1);
  ASSERT_TRUE(Application::shared().keyFocus().focus(hugging));
  ASSERT_TRUE(Application::shared().keyFocus().showsRing(*hugging));
  const auto after = Renderer::render(*window, 1);
  auto same = [](const Color& a, const Color& b) {
    return std::abs(a.red - b.red) < 0.01 && std::abs(a.green - b.green) < 0.01 && std::abs(a.blue - b.blue) < 0.01;
  };
  int changed = 0;
  for (int y = 430; y < 450; ++y) {
    for (int x = 40; x < 100; ++x) changed += same(before->pixelAt(x, y), after->pixelAt(x, y)) ? 0 : 1;
  }
  EXPECT_EQ(changed, 0) << "the title's pixels are as without the focus";
  // The ring shows around it, over the neighbour drawn later too.
  auto greenish = [&](int x, int y) { return same(after->pixelAt(x, y), green); };
  EXPECT_TRUE(greenish(36, 440));
  EXPECT_TRUE(greenish(70, 426));
  EXPECT_TRUE(greenish(103, 440)) << "a sibling drawn later does not hide the ring";
  hugging->removeFromSuperview();
  neighbour->removeFromSuperview();
  Appearance::shared().reset();
}

// Pull-to-refresh sits above a list's content, out of sight, and answers a pull, not a press:
// Tab goes from the control before the list straight to its first row.
TEST_P(KeyFocusTest, APullToRefreshControlIsNoStop) {
  auto refresh = std::make_shared<RefreshControl>();
  table->addSubview(refresh);
  ASSERT_EQ(table->refreshControl(), refresh);
  window->layoutIfNeeded();
  const auto stops = Application::shared().keyFocus().focusOrder();
  EXPECT_EQ(std::find(stops.begin(), stops.end(), refresh), stops.end());
  ASSERT_TRUE(Application::shared().keyFocus().focus(card));
  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  EXPECT_EQ(focused(), "Austria");
  EXPECT_EQ(table->contentOffset().y, 0) << "the list did not move";
  refresh->removeFromSuperview();
}

// A screen that reloads its list on every layout (a chooser of e-mail addresses) keeps the
// focus on the row that had it: each row takes back its own cell, so the ring neither jumps to
// another row nor goes with a cell left out of the list, and Return chooses that row.
TEST_P(KeyFocusTest, TheFocusedRowKeepsTheFocusWhenItsListReloads) {
  ASSERT_TRUE(Application::shared().keyFocus().focus(card));
  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  ASSERT_EQ(focused(), "Belgium");
  auto row = Interaction::focusedView();
  table->reloadData();
  window->layoutIfNeeded();
  EXPECT_EQ(focused(), "Belgium");
  EXPECT_EQ(Interaction::focusedView(), row);
  EXPECT_TRUE(Application::shared().keyFocus().showsRing(*row));
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  EXPECT_EQ(rows->chosen, std::vector<std::string>{"Belgium"});

  auto layout = std::make_shared<CollectionViewFlowLayout>();
  layout->itemSize = {300, 40};
  auto grid = std::make_shared<CollectionView>(Rect(10, 420, 300, 200), layout);
  grid->registerCell("tile", [] { return std::make_shared<CollectionViewCell>(); });
  auto tiles = std::make_shared<CountryTiles>();
  grid->setDataSource(tiles);
  grid->setDelegate(tiles);
  screen->view()->addSubview(grid);
  window->layoutIfNeeded();
  ASSERT_TRUE(Application::shared().keyFocus().focus(grid->cellForItem(IndexPath::forItem(1, 0))));
  ASSERT_EQ(focused(), "Belgium");
  grid->reloadData();
  window->layoutIfNeeded();
  EXPECT_EQ(focused(), "Belgium");
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  EXPECT_EQ(tiles->chosen, std::vector<std::string>{"Belgium"});
  grid->removeFromSuperview();
}

// Days of months in rows of weeks: Right at a row's end goes on to the next item, also from a
// last item alone in its row (a month's 31st on a Sunday), which is still a grid's, not a list's.
class MonthTiles : public CollectionViewDataSource {
 public:
  int numberOfSections(CollectionView&) override { return 2; }
  int numberOfItems(CollectionView&, int section) override { return section == 0 ? 5 : 3; }
  std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& c, IndexPath p) override {
    auto cell = c.dequeueReusableCell("day", p);
    cell->setAccessibilityLabel(std::to_string(p.section) + "/" + std::to_string(p.row));
    return cell;
  }
};

TEST_P(KeyFocusTest, RightFromALastItemAloneInItsRowGoesOnToTheNextSection) {
  auto layout = std::make_shared<CollectionViewFlowLayout>();
  layout->itemSize = {60, 40};  // four a row
  auto grid = std::make_shared<CollectionView>(Rect(10, 300, 300, 240), layout);
  grid->registerCell("day", [] { return std::make_shared<CollectionViewCell>(); });
  auto days = std::make_shared<MonthTiles>();
  grid->setDataSource(days);
  screen->view()->addSubview(grid);
  window->layoutIfNeeded();
  ASSERT_TRUE(Application::shared().keyFocus().focus(grid->cellForItem(IndexPath::forItem(2, 0))));
  for (const char* next : {"0/3", "0/4", "1/0", "1/1"}) {
    ASSERT_TRUE(Interaction::pressKey(Key::Right)) << next;
    EXPECT_EQ(focused(), next);
  }
  for (const char* back : {"1/0", "0/4", "0/3"}) {
    ASSERT_TRUE(Interaction::pressKey(Key::Left)) << back;
    EXPECT_EQ(focused(), back);
  }
  grid->removeFromSuperview();
}

// A list whose first and last rows take no press (a month's days without bookings, under their
// date), with rows that do between them.
class DaysWithAndWithoutRows : public CollectionViewDataSource {
 public:
  int numberOfItems(CollectionView&, int) override { return 30; }
  std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& c, IndexPath p) override {
    auto cell = c.dequeueReusableCell("row", p);
    cell->setAccessibilityLabel(std::to_string(p.row));
    cell->setUserInteractionEnabled(p.row >= 10 && p.row < 20);
    return cell;
  }
};

// Tab enters a list at its first row that takes a press (Shift+Tab at its last), wherever it was
// scrolled to, also when the rows at that end take none: the focus is not left on a row
// scrolled out of sight, and so on none.
TEST_P(KeyFocusTest, TabEntersAListAtItsFirstRowThatTakesAPressBeyondRowsThatTakeNone) {
  table->setHidden(true);
  auto layout = std::make_shared<CollectionViewFlowLayout>();
  layout->itemSize = {300, 40};  // one a row, three in sight
  auto list = std::make_shared<CollectionView>(Rect(10, 200, 300, 120), layout);
  list->registerCell("row", [] { return std::make_shared<CollectionViewCell>(); });
  auto days = std::make_shared<DaysWithAndWithoutRows>();
  list->setDataSource(days);
  auto below = Button::create(ButtonType::System, {10, 340, 140, 44});
  below->setTitle("Below");
  screen->view()->addSubview(list);
  screen->view()->addSubview(below);
  window->layoutIfNeeded();
  for (const bool backwards : {false, true}) {
    SCOPED_TRACE(backwards ? "Shift+Tab" : "Tab");
    list->setContentOffset({0, 15 * 40}, false);  // rows 15 to 17 in sight
    window->layoutIfNeeded();
    ASSERT_TRUE(Application::shared().keyFocus().focus(backwards ? std::static_pointer_cast<View>(below) : card));
    ASSERT_TRUE(Interaction::pressKey(Key::Tab, backwards ? KeyModifier::Shift : KeyModifier::None));
    EXPECT_EQ(focused(), backwards ? "19" : "10");
    auto row = Interaction::focusedView();
    ASSERT_TRUE(row);
    const Rect shown = row->convertRectTo(row->bounds(), list.get()).intersection(list->bounds());
    EXPECT_GE(shown.height(), 40) << "the row is in sight";
  }
  list->removeFromSuperview();
  below->removeFromSuperview();
  table->setHidden(false);
}

// The ring of a box is drawn once its list has drawn every box: a box drawn after it that holds
// a clipped strip of its own (a dashboard box's tiles) does not wipe it out.
TEST_P(KeyFocusTest, TheRingOfABoxShowsBesideABoxWithAClippedStrip) {
  const Color green = Color::rgba(0.13, 0.55, 0.13);
  Appearance::shared().focusRingColor = green;
  auto holder = std::make_shared<View>(Rect(0, 420, 320, 120));
  auto first = std::make_shared<View>(Rect(10, 10, 140, 100));
  first->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([](GestureRecognizer&) {}));
  auto second = std::make_shared<View>(Rect(170, 10, 140, 100));
  second->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([](GestureRecognizer&) {}));
  auto strip = std::make_shared<ScrollView>(Rect(10, 10, 120, 80));
  strip->addSubview(std::make_shared<Label>(Rect(0, 0, 100, 20)));
  second->addSubview(strip);
  holder->addSubview(first);
  holder->addSubview(second);
  screen->view()->addSubview(holder);
  window->layoutIfNeeded();
  ASSERT_TRUE(Application::shared().keyFocus().focus(first));
  const auto image = Renderer::render(*window, 1);
  const Rect r = first->convertRectTo(first->bounds(), window.get());
  const Color at = image->pixelAt(static_cast<int>(r.minX() + 1.5), static_cast<int>(r.midY()));
  EXPECT_NEAR(at.red, green.red, 0.05);
  EXPECT_NEAR(at.green, green.green, 0.05);
  EXPECT_NEAR(at.blue, green.blue, 0.05);
  holder->removeFromSuperview();
  Appearance::shared().reset();
}

INSTANTIATE_TEST_SUITE_P(Idioms, KeyFocusTest,
                         ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad), idiomName);

}  // namespace
}  // namespace ui::testing
