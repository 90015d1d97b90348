/*
 * Tracks whether the on-screen keyboard is up and announces changes as notifications; nothing here
 * draws it. Showing and hiding flip visible_, post the will notification at once and leave the
 * matching did notification with the main run loop, held in pendingDid_ so that a later call can
 * cancel it. Typed text does not depend on that state: it goes straight to the first responder.
 */
#include "platform/ui/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace ui {

Rect Keyboard::shownFrame(KeyboardType) {
  auto& app = Application::shared();
  const Rect screen = app.screenBounds();
  const bool landscape = screen.width() > screen.height();
  double h;
  if (app.isPad()) h = landscape ? 352 : 264;
  else h = landscape ? 162 : 216;
  // Full width, resting on the bottom edge: a 320 by 480 screen that is not a pad's gives {0, 264,
  // 320, 216}.
  return {0, screen.height() - h, screen.width(), h};
}

KeyboardType Keyboard::type() const {
  if (visible_) {
    if (auto responder = Application::shared().firstResponder(); responder && responder->takesKeyInput()) {
      return responder->keyboardType();
    }
  }
  return type_;
}

Rect Keyboard::frame() const {
  if (!visible_) return {};
  return shownFrame(type_);
}

namespace {
Rect offscreen(const Rect& shown) {
  return shown.offsetBy(0, shown.height());
}
}  // namespace

void Keyboard::post(const char* name, const Rect& begin, const Rect& end) {
  foundation::UserInfo info;
  info[kKeyboardFrameBeginUserInfoKey] = begin;
  info[kKeyboardFrameEndUserInfoKey] = end;
  info[kKeyboardAnimationDurationUserInfoKey] = kAnimationDuration;
  info[kKeyboardAnimationCurveUserInfoKey] = kAnimationCurve;
  foundation::NotificationCenter::defaultCenter().post(name, {}, info);
}

void Keyboard::show(KeyboardType type) {
  if (visible_ && type == type_) return;
  // Worked out before visible_ changes: a keyboard already up starts from its present frame, a
  // hidden one from just below the screen.
  const Rect begin = visible_ ? frame() : offscreen(shownFrame(type));
  visible_ = true;
  type_ = type;
  const Rect end = frame();
  pendingDid_.cancel();
  post(kKeyboardWillShowNotification, begin, end);
  pendingDid_ = foundation::RunLoop::main().postAfter(kAnimationDuration, [this, begin, end] {
    if (visible_) post(kKeyboardDidShowNotification, begin, end);
  });
}

void Keyboard::hide() {
  if (!visible_) return;
  // Read while visible_ is still true, since frame() is empty once hidden.
  const Rect begin = frame();
  const Rect end = offscreen(begin);
  visible_ = false;
  pendingDid_.cancel();
  post(kKeyboardWillHideNotification, begin, end);
  pendingDid_ = foundation::RunLoop::main().postAfter(kAnimationDuration, [this, begin, end] {
    if (!visible_) post(kKeyboardDidHideNotification, begin, end);
  });
}

void Keyboard::reposition() {
  if (!visible_) return;
  const Rect end = frame();
  post(kKeyboardWillShowNotification, end, end);
  post(kKeyboardDidShowNotification, end, end);
}

bool Keyboard::type(const std::string& typed) {
  for (char32_t cp : text::codePoints(typed)) {
    // Looked up again for each code point, as insertText may move the focus. On false, the
    // characters before stay inserted; an empty string returns true even with no responder.
    auto responder = Application::shared().firstResponder();
    if (!responder || !responder->takesKeyInput()) return false;
    responder->insertText(text::fromCodePoint(cp));
  }
  return true;
}

bool Keyboard::deleteBackward(int times) {
  for (int i = 0; i < times; ++i) {
    auto responder = Application::shared().firstResponder();
    if (!responder || !responder->takesKeyInput()) return false;
    responder->deleteBackward();
  }
  return true;
}

bool Keyboard::pressTab(bool backwards) {
  return Application::shared().keyFocus().pressKey(Key::Tab, backwards ? KeyModifier::Shift : KeyModifier::None);
}

void Keyboard::reset() {
  // A waiting did notification is dropped, and none is posted for this change.
  pendingDid_.cancel();
  visible_ = false;
  type_ = KeyboardType::Default;
}

}  // namespace ui
