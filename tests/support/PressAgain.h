#pragma once

// A button that sends a request, pressed more than once: the ways a merchant's second press
// comes (Return held, Return pressed again, a second click), for the suites that check a request
// goes out once per press that was meant. On the run loop's manual clock.

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/View.h"

namespace feature_testing {

// How the button is pressed again: Return held (the system's auto-repeat), whole presses of
// Return as a tool sends them, or clicks.
enum class PressAgain { KeyRepeat, KeyPresses, Click };

struct PressAgainCase {
  const char* name;
  PressAgain again;
};
inline constexpr PressAgainCase kPressAgainCases[] = {{"Return held, auto-repeat", PressAgain::KeyRepeat},
                                                      {"Return held, whole presses", PressAgain::KeyPresses},
                                                      {"double click", PressAgain::Click}};

// A press whose request did not go through: refused (told as a failure), or answered by a
// gateway (the outcome not known); the press after it comes as `again`.
struct NotThroughCase {
  const char* name;
  int status;
  const char* title;
  PressAgain again;
};
inline constexpr NotThroughCase kNotThroughCases[] = {
    {"refused, clicked again", 422, "Something went wrong", PressAgain::Click},
    {"a gateway's 503, Return again", 503, "Result not known", PressAgain::KeyPresses}};

// Tab until the focus is on `view`, `most` presses at the most; whether it got there.
inline bool tabOnto(const std::shared_ptr<ui::View>& view, int most = 40) {
  for (int i = 0; i < most && ui::Interaction::focusedView() != view; ++i) {
    if (!ui::Interaction::pressKey(ui::Key::Tab)) return false;
  }
  return ui::Interaction::focusedView() == view;
}

// The first press: a click, or Return with the focus brought there by Tab.
inline void pressFirst(const std::shared_ptr<ui::View>& button, PressAgain again, int mostTabs = 40) {
  if (again == PressAgain::Click) {
    ASSERT_TRUE(ui::Interaction::tap(button));
    return;
  }
  ASSERT_TRUE(tabOnto(button, mostTabs)) << "Tab reaches the button";
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
}

// The button pressed again `count` times, 33 ms apart.
inline void pressAgain(const std::shared_ptr<ui::View>& button, PressAgain again, int count) {
  for (int i = 0; i < count; ++i) {
    foundation::RunLoop::main().advance(0.033);
    foundation::RunLoop::main().drain();
    switch (again) {
      case PressAgain::KeyRepeat: ui::Interaction::pressKey(ui::Key::Return, ui::KeyModifier::Repeat); break;
      case PressAgain::KeyPresses: ui::Interaction::pressKey(ui::Key::Return); break;
      case PressAgain::Click: ui::Interaction::tap(button); break;
    }
  }
}

}  // namespace feature_testing
