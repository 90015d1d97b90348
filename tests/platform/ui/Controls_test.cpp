/*
 * Drives buttons, text fields, a switch and a segmented control with simulated touches and key
 * presses, then checks the state and the events that result. The fixture shows an empty screen in
 * a window, and each test adds its controls to that screen's view before touching them. Event
 * handlers are mostly lambdas that bump local counters, so a test reads the counters right after
 * each Interaction call. Text input also needs a field that holds the keyboard, which is gained by
 * a tap or by becomeFirstResponder.
 */
#include <gmock/gmock.h>

#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

class ControlsTest : public IdiomTest {
 protected:
  void SetUp() override {
    IdiomTest::SetUp();
    screen = std::make_shared<ViewController>();
    window = showWindow(screen);
  }
  std::shared_ptr<ViewController> screen;
  std::shared_ptr<Window> window;
};

TEST_P(ControlsTest, ButtonActionFiresOnTapButNotWhenDisabledOrHidden) {
  auto button = Button::create(ButtonType::Custom, {20, 100, 120, 44});
  button->setTitle(std::string("Go"));
  screen->view()->addSubview(button);
  int taps = 0, downs = 0;
  button->addTarget(nullptr, [&](Control&) { ++taps; }, ControlEvent::TouchUpInside);
  button->addTarget(nullptr, [&](Control&) { ++downs; }, ControlEvent::TouchDown);

  // landed is the expected result of Interaction::tap, kept apart from taps because a touch can
  // land without sending an action. The disabled button shows this: tap returns true, yet both
  // counters stay at 0. The hidden one is not hit, so tap returns false.
  struct Case {
    const char* name;
    bool enabled;
    bool hidden;
    bool landed;
    int taps;
  };
  const Case cases[] = {{"enabled", true, false, true, 1}, {"disabled", false, false, true, 0},
                        {"hidden", true, true, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The lambdas hold these counters by reference and stay registered for the whole loop, so
    // without the reset a case would inherit the counts of the one before.
    taps = downs = 0;
    button->setEnabled(c.enabled);
    button->setHidden(c.hidden);
    EXPECT_EQ(Interaction::tap(button), c.landed);
    EXPECT_EQ(taps, c.taps);
    // A working tap sends one TouchDown and one TouchUpInside, so the same expected number serves
    // both counters.
    EXPECT_EQ(downs, c.taps);
    EXPECT_FALSE(button->isHighlighted());
  }
}

TEST_P(ControlsTest, CoveredButtonGetsNoTouchAndLabelsPassTouchesToTheirButton) {
  auto button = Button::create(ButtonType::System, {20, 100, 120, 44});
  button->setTitle(std::string("Pay"));
  screen->view()->addSubview(button);
  int taps = 0;
  button->addTarget(nullptr, [&](Control&) { ++taps; }, ControlEvent::TouchUpInside);
  // The title label does not take touches: a tap on it reaches the button.
  Interaction::tap(button->titleLabel());
  EXPECT_EQ(taps, 1);
  // The cover spans 0 to 400 both ways and is added after the button, so it lies on top of the
  // button's whole area, x 20 to 140 and y 100 to 144.
  auto cover = std::make_shared<View>(Rect(0, 0, 400, 400));
  screen->view()->addSubview(cover);
  EXPECT_FALSE(Interaction::tap(button));
  EXPECT_EQ(taps, 1);
}

TEST_P(ControlsTest, RemovedTargetsAndWeakTargetsSendNothing) {
  auto button = Button::create();
  button->setFrame({0, 100, 100, 40});
  screen->view()->addSubview(button);
  struct Target {
    int calls = 0;
    void hit() { ++calls; }
  };
  auto target = std::make_shared<Target>();
  button->addTarget(target, &Target::hit, ControlEvent::TouchUpInside);
  Interaction::tap(button);
  EXPECT_EQ(target->calls, 1);
  // Removal identifies the target by its raw pointer; the count staying at 1 shows that the
  // registration is gone.
  button->removeTarget(target.get());
  Interaction::tap(button);
  EXPECT_EQ(target->calls, 1);
  button->addTarget(target, &Target::hit, ControlEvent::TouchUpInside);
  // The weak pointer expires only if the button holds no owning reference, so this proves that
  // addTarget does not keep its target alive.
  std::weak_ptr<Target> weak = target;
  target.reset();
  EXPECT_TRUE(weak.expired());
  Interaction::tap(button);  // the released target is not called
}

TEST_P(ControlsTest, ButtonStatesFallBackToNormal) {
  auto button = Button::create();
  button->setTitle(std::string("Normal"));
  button->setTitle(std::string("Pressed"), ControlState::Highlighted);
  button->setTitleColor(Color::white());
  button->setTitleColor(Color::black(), ControlState::Disabled);
  EXPECT_EQ(button->currentTitle(), "Normal");
  button->setHighlighted(true);
  EXPECT_EQ(button->currentTitle(), "Pressed");
  EXPECT_EQ(button->titleLabel()->text(), "Pressed");
  // Highlighting is cleared before disabling so that the button is in just one special state.
  // Disabled has its own colour but no title, so the colour is black while the title falls back to
  // "Normal".
  button->setHighlighted(false);
  button->setEnabled(false);
  EXPECT_EQ(button->currentTitle(), "Normal");
  EXPECT_EQ(button->currentTitleColor(), Color::black());
  EXPECT_EQ(button->titleLabel()->textColor(), Color::black());
}

// Logs what a text field asks and reports. A change is stored before allow is returned, so refused
// edits appear in changes as well.
class RecordingDelegate : public TextFieldDelegate {
 public:
  struct Change {
    Range range;
    std::string replacement;
    // ElementsAre and EXPECT_EQ compare whole changes through this operator.
    bool operator==(const Change&) const = default;
  };
  bool shouldChangeCharactersInRange(TextField&, Range range, const std::string& replacement) override {
    changes.push_back({range, replacement});
    return allow;
  }
  bool textFieldShouldReturn(TextField&) override {
    ++returns;
    return true;
  }
  void textFieldDidBeginEditing(TextField&) override { events.push_back("begin"); }
  void textFieldDidEndEditing(TextField&) override { events.push_back("end"); }
  std::vector<Change> changes;
  std::vector<std::string> events;
  bool allow = true;
  int returns = 0;
};

TEST_P(ControlsTest, TextFieldAsksForEveryTypedAndDeletedCharacter) {
  auto field = std::make_shared<TextField>(Rect(20, 200, 200, 40));
  screen->view()->addSubview(field);
  auto delegate = std::make_shared<RecordingDelegate>();
  field->setDelegate(delegate);
  int changed = 0;
  field->addTarget(nullptr, [&](Control&) { ++changed; }, ControlEvent::EditingChanged);

  EXPECT_FALSE(Interaction::type("x"));  // nobody has the keyboard yet
  ASSERT_TRUE(Interaction::tap(field));
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(field->isEditing());
  ASSERT_TRUE(Interaction::type("ab\xF0\x9F\x98\x80"));  // a, b and an emoji (two UTF-16 units)
  ASSERT_TRUE(Interaction::deleteBackward(2));
  using C = RecordingDelegate::Change;
  // Each range is a location and a length in UTF-16 units, taken before the edit. Typing inserts
  // at 0, 1 and 2 with length 0. The first delete removes the emoji as one character, hence {2,
  // 2}, and the second removes b at {1, 1}.
  EXPECT_THAT(delegate->changes, ::testing::ElementsAre(C{{0, 0}, "a"}, C{{1, 0}, "b"},
                                                        C{{2, 0}, "\xF0\x9F\x98\x80"}, C{{2, 2}, ""},
                                                        C{{1, 1}, ""}));
  EXPECT_EQ(field->text(), "a");
  // Three insertions and two deletions were accepted, and each sent one EditingChanged.
  EXPECT_EQ(changed, 5);

  // From here the delegate refuses every edit: it is still asked, but the text and the event count
  // must not move.
  delegate->allow = false;
  Interaction::type("z");
  Interaction::deleteBackward();
  EXPECT_EQ(field->text(), "a");
  EXPECT_EQ(changed, 5);
  // The refused "z" left the text as "a", so the delete that follows asks for the one unit at
  // location 0.
  EXPECT_EQ(delegate->changes.back(), (C{{0, 1}, ""}));

  Interaction::pressReturn();
  EXPECT_EQ(delegate->returns, 1);
  field->resignFirstResponder();
  EXPECT_THAT(delegate->events, ::testing::ElementsAre("begin", "end"));
  EXPECT_FALSE(Interaction::type("q"));
}

TEST_P(ControlsTest, SecureFieldDrawsBulletsAndReturnWithActionResigns) {
  auto field = std::make_shared<TextField>(Rect(20, 200, 200, 40));
  field->setSecureTextEntry(true);
  screen->view()->addSubview(field);
  int exits = 0;
  // No delegate is set here, so the handler for EditingDidEndOnExit is the field's only listener.
  // With it in place, Return must send the event once and also give up the keyboard.
  field->addTarget(nullptr, [&](Control&) { ++exits; }, ControlEvent::EditingDidEndOnExit);
  field->becomeFirstResponder();
  Interaction::type("pw");
  EXPECT_EQ(field->text(), "pw");
  // Only the drawn text is masked, one bullet per character; text() still returns what was typed.
  EXPECT_EQ(field->displayedText(), "\u2022\u2022");
  Interaction::pressReturn();
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(field->isFirstResponder());
}

TEST_P(ControlsTest, SwitchAndSegmentsSendValueChanged) {
  // Width and height are passed as zero, yet the tap below is expected to turn the switch on.
  auto sw = std::make_shared<Switch>(Rect(20, 300, 0, 0));
  auto seg = std::make_shared<SegmentedControl>(std::vector<std::string>{"One", "Two", "Three"});
  seg->setFrame({20, 360, 300, 29});
  screen->view()->addSubview(sw);
  screen->view()->addSubview(seg);
  int switches = 0, segments = 0;
  sw->addTarget(nullptr, [&](Control&) { ++switches; }, ControlEvent::ValueChanged);
  seg->addTarget(nullptr, [&](Control&) { ++segments; }, ControlEvent::ValueChanged);
  Interaction::tap(sw);
  EXPECT_TRUE(sw->isOn());
  EXPECT_EQ(switches, 1);
  // The point is given in the control's own coordinates and converted to the window's. With three
  // equal segments across 300, each is 100 wide, so x = 250 falls in the third one, index 2.
  Interaction::tapAt(window->convertPointFrom(seg->convertPointTo({250, 10}, window.get()), window.get()));
  EXPECT_EQ(seg->selectedSegmentIndex(), 2);
  EXPECT_EQ(segments, 1);
  seg->setSelectedSegmentIndex(0);  // programmatic: no event
  EXPECT_EQ(segments, 1);
}

// Runs each test above once as a phone and once as a pad, with idiomName supplying the suffix of
// the test name.
INSTANTIATE_TEST_SUITE_P(Idioms, ControlsTest, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
                         idiomName);

}  // namespace
}  // namespace ui::testing
