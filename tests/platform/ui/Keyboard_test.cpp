/*
 * Drives text fields in a window and checks what the shared on-screen keyboard does in response:
 * the notifications it posts, whether it stays up, and how a presented alert makes room for it.
 * Focus changes start each sequence, and advance() then moves time on so that the keyboard's
 * animation can finish before the end state is checked. The tests work on the shared Application
 * and the default notification center, so what a test changes there can outlast its own local
 * objects.
 */
#include <gmock/gmock.h>

#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

class KeyboardTest : public IdiomTest {};

// One received notification, copied out of its user info so that all of them can be compared after
// the whole show and hide cycle has run.
struct Seen {
  std::string name;
  Rect begin;
  Rect end;
  double duration = 0;
  int curve = 0;
};

TEST_P(KeyboardTest, NotificationsCarryFramesDurationAndCurve) {
  auto screen = std::make_shared<ViewController>();
  auto window = showWindow(screen);
  auto field = std::make_shared<TextField>(Rect(10, 100, 200, 40));
  screen->view()->addSubview(field);
  std::vector<Seen> seen;
  auto& center = foundation::NotificationCenter::defaultCenter();
  for (const char* name : {kKeyboardWillShowNotification, kKeyboardDidShowNotification,
                           kKeyboardWillHideNotification, kKeyboardDidHideNotification}) {
    center.addObserver(name, [&seen](const foundation::Notification& n) {
      Seen s;
      s.name = n.name;
      s.begin = *n.userInfoValue<Rect>(kKeyboardFrameBeginUserInfoKey);
      s.end = *n.userInfoValue<Rect>(kKeyboardFrameEndUserInfoKey);
      s.duration = *n.userInfoValue<double>(kKeyboardAnimationDurationUserInfoKey);
      s.curve = *n.userInfoValue<int>(kKeyboardAnimationCurveUserInfoKey);
      seen.push_back(s);
    });
  }
  const Rect screenRect = Application::shared().screenBounds();
  const double height = Application::shared().isPad() ? 264 : 216;
  // The keyboard sits flush with the bottom edge when shown, and its hidden frame is the same
  // rectangle moved down by its own height. On a screen 480 high with a 216 keyboard, shown starts
  // at y 264 and hidden at y 480, just past the edge.
  const Rect shown(0, screenRect.height() - height, screenRect.width(), height);
  const Rect hidden = shown.offsetBy(0, height);

  ASSERT_TRUE(field->becomeFirstResponder());
  ASSERT_EQ(seen.size(), 1u);  // did-show waits for the keyboard's animation
  advance(Keyboard::kAnimationDuration);
  ASSERT_EQ(seen.size(), 2u);
  // Resigning starts the hide, and advancing by the full duration lets the did-hide follow, which
  // takes the count from 2 to 4. The size check must be fatal because the loop below indexes four
  // entries.
  field->resignFirstResponder();
  advance(Keyboard::kAnimationDuration);
  ASSERT_EQ(seen.size(), 4u);

  const char* names[] = {kKeyboardWillShowNotification, kKeyboardDidShowNotification,
                         kKeyboardWillHideNotification, kKeyboardDidHideNotification};
  // The will and did notifications of a pair carry the same frames, so each pair repeats its begin
  // and end. Hiding swaps the two.
  const Rect begins[] = {hidden, hidden, shown, shown};
  const Rect ends[] = {shown, shown, hidden, hidden};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(seen[i].name, names[i]);
    EXPECT_EQ(seen[i].begin, begins[i]);
    EXPECT_EQ(seen[i].end, ends[i]);
    EXPECT_DOUBLE_EQ(seen[i].duration, 0.25);
    EXPECT_EQ(seen[i].curve, 7);
  }
  EXPECT_FALSE(Application::shared().keyboard().isVisible());
}

TEST_P(KeyboardTest, MovingBetweenFieldsKeepsTheKeyboardUp) {
  auto screen = std::make_shared<ViewController>();
  showWindow(screen);
  auto a = std::make_shared<TextField>(Rect(10, 100, 200, 40));
  auto b = std::make_shared<TextField>(Rect(10, 150, 200, 40));
  // Only b asks for the number pad, so the type check below shows that the keyboard took on b's
  // setting while it stayed up.
  b->setKeyboardType(KeyboardType::NumberPad);
  screen->view()->addSubview(a);
  screen->view()->addSubview(b);
  int hides = 0;
  foundation::NotificationCenter::defaultCenter().addObserver(kKeyboardWillHideNotification,
                                                              [&](const foundation::Notification&) { ++hides; });
  // The second tap moves focus straight from a to b. Although a stops editing, no will-hide may be
  // posted, so hides stays 0.
  ASSERT_TRUE(Interaction::tap(a));
  ASSERT_TRUE(Interaction::tap(b));
  EXPECT_FALSE(a->isEditing());
  EXPECT_TRUE(b->isFirstResponder());
  EXPECT_EQ(Application::shared().keyboard().type(), KeyboardType::NumberPad);
  EXPECT_EQ(hides, 0);
  Interaction::type("12");
  EXPECT_EQ(a->text(), "");
  EXPECT_EQ(b->text(), "12");
  // Leaving the window resigns the field.
  b->removeFromSuperview();
  // The will-hide is expected as soon as the view is removed, with no advance() first, since it
  // announces the hide before the animation runs.
  EXPECT_EQ(hides, 1);
  EXPECT_FALSE(Application::shared().firstResponder());
}

// An alert that is up when the screen under it gives a field the typing (a screen that opens with
// an alert and its code field ready) keeps its buttons above the keyboard, upright and on its
// side, and goes back to the middle when the keyboard goes.
TEST_P(KeyboardTest, AnAlertUpWhenTheKeyboardComesKeepsItsButtonAboveIt) {
  for (const auto orientation : {InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeRight}) {
    SCOPED_TRACE(orientation == InterfaceOrientation::Portrait ? "upright" : "on its side");
    auto screen = std::make_shared<ViewController>();
    showWindow(screen);
    // Rotation comes before the alert is presented, and both skip animation, so the button is
    // already at its resting place for this orientation when its position is measured.
    Application::shared().rotate(orientation, 0);
    auto field = std::make_shared<TextField>(Rect(10, 100, 200, 40));
    field->setKeyboardType(KeyboardType::NumberPad);
    screen->view()->addSubview(field);
    int acknowledged = 0;
    auto alert = AlertController::make(std::string("No camera"),
                                       std::string("This computer has no camera. You can type the code instead."),
                                       AlertControllerStyle::Alert);
    alert->addAction(AlertAction::make("OK", AlertActionStyle::Default, [&](AlertAction&) { ++acknowledged; }));
    screen->present(alert, false);
    const auto button = alert->buttonForAction(alert->actions().front());
    ASSERT_TRUE(button);
    // Converting to a null view gives coordinates that can be compared with the keyboard's frame,
    // which the button's own bounds could not be. This rectangle is the reference for the return
    // to the middle.
    const Rect middle = button->convertRectTo(button->bounds(), nullptr);

    ASSERT_TRUE(field->becomeFirstResponder());
    advance(Keyboard::kAnimationDuration);
    auto& keyboard = Application::shared().keyboard();
    ASSERT_TRUE(keyboard.isVisible());
    const Rect shown = button->convertRectTo(button->bounds(), nullptr);
    EXPECT_LE(shown.maxY(), keyboard.frame().minY()) << "the button at " << shown.minY() << "-" << shown.maxY()
                                                     << ", the keyboard from " << keyboard.frame().minY();
    // Clearing the keyboard is not enough: the alert must not push its button off the top either,
    // which matters most on its side, where little height is left.
    EXPECT_GE(shown.minY(), 0);

    field->resignFirstResponder();
    advance(Keyboard::kAnimationDuration);
    EXPECT_EQ(button->convertRectTo(button->bounds(), nullptr), middle) << "back in the middle";
    // A tap that reaches the action shows that the button still works after moving up and back.
    // The counter is new in each pass, so exactly 1 is expected.
    ASSERT_TRUE(Interaction::tap(button));
    EXPECT_EQ(acknowledged, 1);
    // The orientation belongs to the shared application, so it is put back for the next pass and
    // for later tests.
    Application::shared().rotate(InterfaceOrientation::Portrait, 0);
  }
}

// Each test runs once per idiom, which is what exercises both keyboard heights, 216 on the phone
// and 264 on the pad.
INSTANTIATE_TEST_SUITE_P(Idioms, KeyboardTest, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
                         idiomName);

}  // namespace
}  // namespace ui::testing
