#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {

class GraphicsContext;
class Responder;
class ScrollView;
class View;
class Window;

// The keys a desktop keyboard sends beyond typed text.
enum class Key { Tab, Return, Space, Escape, Up, Down, Left, Right, Home, End, PageUp, PageDown, Backspace, Delete };

namespace KeyModifier {
inline constexpr unsigned None = 0;
inline constexpr unsigned Shift = 1u << 0;
// The key is held and the system sent it again (auto-repeat): it moves and types as before, but
// presses nothing a second time.
inline constexpr unsigned Repeat = 1u << 1;
}  // namespace KeyModifier

// Keyboard focus for a desktop keyboard, as any desktop window offers it: Tab and Shift+Tab go
// through every control the pointer can reach (buttons, picture buttons, cells, segments,
// views that take a tap, fields) in reading order; Return or Space activates the focused one;
// arrows move within lists and grids (scrolling them) and change segments; Home and End go to
// a list's ends; typed letters jump to the list's row that starts with them; Return presses the
// default button and Escape the cancel button of what is in front. The focused control shows a
// ring while the keyboard is being used; the pointer hides it.
class KeyFocus {
 public:
  // The view that has the keyboard's attention: the first responder when it takes key input,
  // else the control focused with the keyboard (null when none is, or it is gone).
  std::shared_ptr<View> focusedView() const;
  // The first responder when it takes key input and nothing covers it (an alert over a field
  // takes the keys itself); null otherwise.
  std::shared_ptr<Responder> editingResponder() const;
  // Focuses a view as Tab would (a field becomes first responder).
  bool focus(const std::shared_ptr<View>& view);
  // Whether the ring is drawn around this view now.
  bool showsRing(const View& view) const;
  // Draws the ring for the view in its own space (the renderer calls this for the focused view).
  void drawRing(GraphicsContext& context, const View& view) const;
  // How far the ring reaches outside the view's bounds: a control's lies around it, so that it
  // does not cover a title that fills the control, unless what holds the control would cut it
  // off (then inside); a row's or a card's lies inside its margins.
  static double ringOutset(const View& view);

  // A key pressed; answers whether anything came of it.
  bool pressKey(Key key, unsigned modifiers = KeyModifier::None);
  // Text typed on the desktop keyboard: to the field being edited, else a jump in the list.
  bool typeText(const std::string& text);
  // The pointer went down: the ring goes until the keyboard moves the focus again.
  void pointerUsed();
  // A list made its rows again (a reload), or deleted one, and shows `replacement` where `old`
  // was: a focus on `old` or on a view inside it goes on to it with its ring (none: the focus
  // goes). Nothing when the focus is elsewhere.
  void replaceFocused(const View& old, const std::shared_ptr<View>& replacement);

  // The ring and the caret are one control, whatever closed last. A layer in front of the key
  // window went (a presented screen, a list, an alert, a pop-up): while the keyboard is in use,
  // the focus comes back to what opened it, and no other field keeps the caret (a field that the
  // screen below made first responder while it was covered gives it up).
  void frontClosed();
  // A responder took the keys: the focus goes with it when it is in front.
  void responderChanged();

  // Every control the keyboard reaches in the key window, in reading order (what Tab visits).
  std::vector<std::shared_ptr<View>> focusOrder() const;
  // Whether Tab stops at the view (enabled control, field, selectable cell, view with a tap).
  static bool isFocusable(const View& view);
  // What a control says (its accessibility label, title or first text), for jumps and tests.
  static std::string spokenText(const View& view);

  void reset();

 private:
  bool moveFocus(bool backwards);
  bool moveInDirection(Key key);
  bool moveToEnd(bool last, bool onePage);
  bool activate(const std::shared_ptr<View>& view);
  bool pressReturnKey();
  bool pressEscapeKey();
  bool jumpTo(const std::string& prefix);
  bool changeValue(const std::shared_ptr<View>& view, int step);
  void setFocused(const std::shared_ptr<View>& view);
  void noteEditing();
  // The view the keys go to while the first responder edits (the field, or the part being
  // edited of a responder that edits its own parts); null when nothing in front is edited.
  std::shared_ptr<View> editingView() const;
  // Gives the first responder to the focused view, or takes it from any other that types.
  void responderFollowsFocus(const std::shared_ptr<View>& view);
  // The focused view when it is part of what is in front.
  std::shared_ptr<View> currentInFront() const;
  // The control focused last among what is in front now (after a pop-over closed).
  std::shared_ptr<View> returnPoint() const;
  // The list (scroll view) the focus moves in: the focused view's, else the first one with
  // focusable rows.
  std::shared_ptr<ScrollView> listOf(const std::shared_ptr<View>& view) const;

  std::weak_ptr<View> focused_;
  std::vector<std::weak_ptr<View>> history_;
  bool ringShown_ = false;
  std::string typed_;
  double typedAt_ = -1;
};

}  // namespace ui
