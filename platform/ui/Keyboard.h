#pragma once

#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

namespace ui {

class View;

inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
// User-info keys: frames as ui::Rect (screen/window coordinates), duration as double,
// curve as int (7, the keyboard's own curve).
inline constexpr const char* kKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

// A first responder that steps between parts of its own with Tab (the amount boxes of one
// screen) adopts this; it answers whether it moved. Otherwise Tab goes to the next control.
class FocusStepping {
 public:
  virtual ~FocusStepping() = default;
  virtual bool focusNext(bool backwards) = 0;
  // The part being edited, where Tab goes on from when the responder does not step itself.
  virtual std::shared_ptr<View> focusedPart() const { return nullptr; }
};

// The on-screen keyboard: shown while a responder that takes key input is first responder.
// It posts will-show at once and did-show after its animation (on the run loop's clock), and
// the same for hiding. Typing goes to the first responder.
class Keyboard {
 public:
  static constexpr double kAnimationDuration = 0.25;
  static constexpr int kAnimationCurve = 7;

  bool isVisible() const { return visible_; }
  // The kind shown: the first responder's own while it takes key input, so that a field that
  // changes its kind while it has the keyboard shows the new one.
  KeyboardType type() const;
  // Where the keyboard is (or would be when shown), in screen coordinates; empty when hidden.
  Rect frame() const;
  double visibleHeight() const { return visible_ ? frame().height() : 0; }
  // The keyboard's frame when shown, for the current idiom, orientation and type.
  static Rect shownFrame(KeyboardType type);

  // Typing as a person would: each code point goes to the first responder's insertText
  // ("\n" is the return key); false when nobody takes key input.
  bool type(const std::string& text);
  bool deleteBackward(int times = 1);
  bool pressReturn() { return type("\n"); }
  // Tab (Shift-Tab backwards): the first responder steps within itself when it can, otherwise
  // the next control of the key window in reading order takes the focus (see KeyFocus).
  bool pressTab(bool backwards = false);

  // The platform calls these when the first responder changes.
  void show(KeyboardType type);
  void hide();
  // After a rotation: the same keyboard in the new orientation.
  void reposition();
  void reset();

 private:
  void post(const char* name, const Rect& begin, const Rect& end);
  bool visible_ = false;
  KeyboardType type_ = KeyboardType::Default;
  foundation::WorkHandle pendingDid_;
};

}  // namespace ui
