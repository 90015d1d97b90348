#pragma once

#include <memory>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/KeyFocus.h"

namespace ui {

class AlertController;
class BarButtonItem;
class ScrollView;
class View;
class ViewController;
class Window;

// Drives the interface as a person would, for tests and the demo: touches go through the
// hit test (so hidden, disabled or covered controls get nothing), gestures go to the
// recognisers under the finger, typing goes to the first responder.
class Interaction {
 public:
  // Taps the centre of the view's visible part; answers whether the touch landed on the
  // view (or inside it). The touch is delivered to whatever is there either way.
  static bool tap(const std::shared_ptr<View>& view);
  // Taps a point of the window (the key window when null); answers whether anything was hit.
  static bool tapAt(Point windowPoint, std::shared_ptr<Window> window = nullptr);
  static bool longPress(const std::shared_ptr<View>& view);
  // A swipe over the view in a direction (SwipeDirection); answers whether a recogniser took it.
  static bool swipe(const std::shared_ptr<View>& view, unsigned direction);
  // A pan over the view by a translation: began, changed, ended.
  static bool pan(const std::shared_ptr<View>& view, Point translation);
  // A pan from a screen edge (RectEdge) by a translation; `cancel` ends it cancelled.
  static bool edgePan(unsigned edge, Point translation, bool cancel = false);

  // A finger drag in steps, so that a test can let the clock run while it lasts: put down on
  // the scroll view under the view's centre (the view itself or the nearest scroll view that
  // holds it), moved by a translation since it went down, lifted with a velocity; the
  // deceleration then takes `decelerationSeconds` of the loop's clock.
  static std::shared_ptr<ScrollView> beginDrag(const std::shared_ptr<View>& view);
  static bool moveDrag(Point translation);
  static bool endDrag(Point velocity = {0, 0}, double decelerationSeconds = 0);

  // The pointer as the window passes it on (the mouse's button held down): pressed over the
  // view's centre, moved by a translation since it went down, released where it is. Touches,
  // gestures and scrolling are made from it as in the window, on the loop's clock: a test
  // advances the clock between moves to drag over time, and before the release to hold still.
  static bool pointerDown(const std::shared_ptr<View>& view);
  static bool pointerMove(Point translation);
  static bool pointerUp();
  // The mouse wheel turned with the pointer over the view's centre, as the window passes it on:
  // `delta` in points of content (y: a vertical wheel, down positive; x: a horizontal wheel);
  // with Shift a vertical wheel scrolls across. The scroll ends (a pager snaps) once the loop's
  // clock has run TouchRouter::kWheelRestDelay without another turn. False when nothing is under
  // the pointer.
  static bool wheel(const std::shared_ptr<View>& view, Point delta, unsigned modifiers = KeyModifier::None);

  static bool type(const std::string& text);
  static bool deleteBackward(int times = 1);
  static bool pressReturn();
  // A key of the desktop keyboard, as the window passes it on (Tab, arrows, Return, Escape...).
  static bool pressKey(Key key, unsigned modifiers = KeyModifier::None);
  // Text typed on the desktop keyboard: into the field being edited, else a jump in the list
  // that has the focus (a space there is the Space key, as the window passes it on).
  static bool typeKeys(const std::string& text);
  // The view that has the keyboard focus, if any.
  static std::shared_ptr<View> focusedView();
  // The Escape key, as the window passes it on (pressKey(Key::Escape)).
  static bool pressEscape();

  // The alert shown at the top of the key window's presentations, if any.
  static std::shared_ptr<AlertController> visibleAlert();
  static bool chooseAlertAction(std::size_t index);
  static bool chooseAlertAction(const std::string& title);
  static bool tapBarButtonItem(const std::shared_ptr<BarButtonItem>& item);
  // A tap outside the presented popover (PopoverPresentationController::tapOutside: typed text in
  // it stays). True when it went.
  static bool tapOutsidePopover();
  // A tap, through the hit test, on a corner of the window left free by what is in front (a
  // presentation, or a pop-up laid over the window): on its backdrop or its pop-over's
  // surroundings. False when no corner is.
  static bool tapOutside();

  // The controller shown at the top of the key window.
  static std::shared_ptr<ViewController> topViewController();
  // A view of the key window by accessibility identifier or label.
  static std::shared_ptr<View> find(const std::string& identifierOrLabel);
  // Lays the key window out.
  static void layout();
};

}  // namespace ui
