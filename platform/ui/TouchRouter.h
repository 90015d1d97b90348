#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Geometry.h"

namespace ui {

class GestureRecognizer;
class ScrollView;
class View;
class Window;

// Turns one pointer (a finger, the mouse) into touches and gestures, the way the phone does:
// the touch goes to the hit view (began, moved, ended or cancelled); controls track it; tap,
// long-press, pan, screen-edge-pan and swipe recognisers under it recognise from its path and
// the run loop's clock; past a small distance a scroll view under it drags with it and, lifted,
// comes to rest (paging snaps). Wheel and trackpad scrolling scroll the scroll view under the
// pointer through the same delegate calls. Window coordinates in points.
class TouchRouter {
 public:
  static constexpr double kMoveThreshold = 10;     // points before a pan, swipe or scroll starts
  static constexpr double kEdgeWidth = 20;         // where a screen-edge pan may start
  static constexpr double kSwipeDistance = 50;     // points along the direction for a swipe
  static constexpr double kWheelRestDelay = 0.15;  // seconds without wheel input ends a scroll
  // The pointer's speed is measured over its moves of this last stretch of time: a pointer held
  // still that long before it lifts throws nothing.
  static constexpr double kVelocityWindow = 0.1;

  TouchRouter();
  ~TouchRouter();

  void began(const std::shared_ptr<Window>& window, Point p, int tapCount = 1);
  void moved(Point p);
  void ended(Point p);
  void cancelled();
  bool isTracking() const;

  // Scrolls the scroll view under `p` by `delta` points of content (positive: towards larger
  // offsets): the innermost that scrolls that way. A vertical wheel over a strip that scrolls only
  // across scrolls the page holding it; only a strip that no scroll view holds takes it across.
  void scroll(const std::shared_ptr<Window>& window, Point p, Point delta);
  // Ends a wheel scroll now (the window loses the pointer, tests).
  void endWheelScroll();

 private:
  struct Active;
  void claimIfMovedFar();
  void cancelViewTouch();
  std::unique_ptr<Active> active_;
  std::weak_ptr<ScrollView> wheelScroll_;
  Point wheelTotal_;
  foundation::WorkHandle wheelEnd_;
};

}  // namespace ui
