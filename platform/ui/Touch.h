#pragma once

#include <memory>

#include "platform/ui/Geometry.h"

namespace ui {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen, as the test driver makes them.
class Touch {
 public:
  Touch(std::shared_ptr<Window> window, std::shared_ptr<View> view, Point windowLocation,
        TouchPhase phase, int tapCount = 1)
      : window_(std::move(window)), view_(std::move(view)), location_(windowLocation), phase_(phase),
        tapCount_(tapCount) {}
  std::shared_ptr<View> view() const { return view_.lock(); }
  std::shared_ptr<Window> window() const { return window_.lock(); }
  // The location in the view's coordinates (the window's when null).
  Point locationInView(const View* view) const;
  Point windowLocation() const { return location_; }
  TouchPhase phase() const { return phase_; }
  int tapCount() const { return tapCount_; }

 private:
  std::weak_ptr<Window> window_;
  std::weak_ptr<View> view_;
  Point location_;
  TouchPhase phase_;
  int tapCount_;
};

}  // namespace ui
