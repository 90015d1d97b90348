#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class GestureRecognizer;
class Touch;
class View;

enum class GestureState { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5,
                          Recognized = Ended };

class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& g) { (void)g; return true; }
  virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer& g, const Touch& t) {
    (void)g; (void)t;
    return true;
  }
  virtual bool shouldRecognizeSimultaneously(GestureRecognizer& g, GestureRecognizer& other) {
    (void)g; (void)other;
    return false;
  }
};

enum class GestureKind { Tap, LongPress, Pan, ScreenEdgePan, Swipe };

// A recogniser attached to a view. The test driver feeds it synthetic gestures; each state
// change sends the actions (a tap: once, recognised; a pan: began, changed..., ended).
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer&)>;
  explicit GestureRecognizer(Action action = {});
  virtual ~GestureRecognizer() = default;
  virtual GestureKind kind() const = 0;

  void addAction(Action action) { actions_.push_back(std::move(action)); }
  void removeAllActions() { actions_.clear(); }
  std::shared_ptr<View> view() const { return view_.lock(); }
  GestureState state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool c) { cancelsTouchesInView_ = c; }
  std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<GestureRecognizerDelegate>& d) { delegate_ = d; }
  // Where the gesture is, in the view's coordinates (the window's when null).
  Point locationInView(const View* view) const;

  // The driver: moves to the state at the window location and sends the actions.
  void drive(GestureState state, Point windowLocation);

 protected:
  friend class View;
  void setView(const std::shared_ptr<View>& v) { view_ = v; }
  std::weak_ptr<View> view_;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  std::vector<Action> actions_;
  GestureState state_ = GestureState::Possible;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  Point location_;
};

class TapGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  GestureKind kind() const override { return GestureKind::Tap; }
  int numberOfTapsRequired = 1;
};

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  GestureKind kind() const override { return GestureKind::LongPress; }
  double minimumPressDuration = 0.5;
};

class PanGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  GestureKind kind() const override { return GestureKind::Pan; }
  // The translation since the gesture began, in the view's coordinates.
  Point translationInView(const View* view) const;
  void setTranslation(Point t, const View* view);
  Point velocityInView(const View* view) const { (void)view; return velocity_; }
  // The driver sets these before driving a state.
  void setDriverTranslation(Point t) { translation_ = t; }
  void setDriverVelocity(Point v) { velocity_ = v; }

 private:
  Point translation_;
  Point velocity_;
};

// Edges: 1 top, 2 left, 4 bottom, 8 right.
namespace RectEdge {
inline constexpr unsigned Top = 1;
inline constexpr unsigned Left = 2;
inline constexpr unsigned Bottom = 4;
inline constexpr unsigned Right = 8;
}  // namespace RectEdge

class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
 public:
  using PanGestureRecognizer::PanGestureRecognizer;
  GestureKind kind() const override { return GestureKind::ScreenEdgePan; }
  unsigned edges = RectEdge::Left;
};

// Directions: 1 right, 2 left, 4 up, 8 down.
namespace SwipeDirection {
inline constexpr unsigned Right = 1;
inline constexpr unsigned Left = 2;
inline constexpr unsigned Up = 4;
inline constexpr unsigned Down = 8;
}  // namespace SwipeDirection

class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  GestureKind kind() const override { return GestureKind::Swipe; }
  unsigned direction = SwipeDirection::Right;
};

}  // namespace ui
