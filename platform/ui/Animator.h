#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {

class View;

// One property change made inside an animation block, as recorded for tests.
struct AnimationRecord {
  enum class Kind { Block, Spring, Transition };
  Kind kind = Kind::Block;
  std::weak_ptr<View> view;
  std::string property;  // "frame", "center", "bounds", "alpha", "transform", "backgroundColor", "constraints"
  double duration = 0;
  double delay = 0;
  unsigned options = 0;
  double damping = 0;
  double velocity = 0;
};

// Held by a view that animates by steps of a timer of its own rather than through an animation
// block (a ring that fills tick by tick), for as long as it moves: such steps fall behind the
// clock on a loaded machine, so the screen is at rest only once every one is let go.
class TimedAnimation {
 public:
  TimedAnimation();
  ~TimedAnimation();
  TimedAnimation(const TimedAnimation&) = delete;
  TimedAnimation& operator=(const TimedAnimation&) = delete;
};

enum class AnimationCurve { Linear, EaseIn, EaseOut, EaseInOut, Spring };

// How a view looks at a moment: its model values with the running animations applied.
struct ViewPresentation {
  Point center;
  Rect bounds;
  double alpha = 1;
  AffineTransform transform;
  std::optional<Color> backgroundColor;
};

// The animation engine: animation blocks set their end state in the model at once; what is
// drawn (the presentation) moves from the start to the end value on the run loop's clock along
// the block's curve (linear, ease in/out, spring). The completion runs after delay + duration
// (on the next turn for zero), told whether the animation finished. Tests that ask for it get a
// record of each animated property change; nothing is recorded otherwise.
class Animator {
 public:
  static Animator& shared();

  void run(AnimationRecord::Kind kind, double duration, double delay, unsigned options,
           double damping, double velocity, const std::shared_ptr<View>& transitionView,
           const std::function<void()>& animations, std::function<void(bool)> completion);
  void performWithoutAnimation(const std::function<void()>& actions);

  // Inside an animation block (and not in performWithoutAnimation)?
  bool isAnimating() const { return !frames_.empty() && suppressed_ == 0; }
  // Called by views before an animatable property changes.
  void noteChange(View* view, const char* property);
  // Ends the pending animations that touched the view; their completions get `false`.
  void cancelAnimations(View* view);

  // What the view shows now (the run loop's clock).
  ViewPresentation presentation(const View& view) const;
  // Whether some view's presentation still moves (the window draws frames while it does).
  bool hasRunningInterpolations() const;
  // Stepped animations (TimedAnimation) under way now.
  static std::size_t timedAnimationCount();
  // Nothing moves: no interpolation runs and no stepped animation is under way (what a
  // screenshot waits for).
  bool isAtRest() const { return !hasRunningInterpolations() && timedAnimationCount() == 0; }

  // The progress (0...1, a spring may overshoot) of a curve at the fraction `t` of its time.
  static double curveValue(AnimationCurve curve, double t, double damping = 1, double velocity = 0);
  static AnimationCurve curveForOptions(unsigned options);

  // Records are kept only while recording is on (tests switch it on; reset() switches it off).
  void setRecording(bool recording) { recording_ = recording; }
  bool isRecording() const { return recording_; }
  const std::vector<AnimationRecord>& records() const { return records_; }
  void clearRecords() { records_.clear(); }
  // What completions report from now on (true unless a test says otherwise).
  void setCompletionsFinish(bool finished) { finish_ = finished; }
  std::size_t pendingCount() const { return pending_.size(); }
  // How many views have interpolations kept (running or not yet collected).
  std::size_t animatedViewCount() const { return interpolations_.size(); }
  // Forgets records and pending work (between tests).
  void reset();

 private:
  // Fields of ViewPresentation, as bits.
  enum Field : unsigned { kCenter = 1, kBounds = 2, kAlpha = 4, kTransform = 8, kBackground = 16 };
  struct Touched {
    View* view = nullptr;
    std::weak_ptr<View> weak;
    ViewPresentation from;
  };
  struct Frame {
    AnimationRecord prototype;
    std::vector<Touched> touched;
    std::unordered_map<const View*, std::size_t> touchedIndex;  // into `touched`
  };
  struct Interpolation {
    std::uint64_t pendingId = 0;
    View* view = nullptr;
    std::weak_ptr<View> weak;
    unsigned fields = 0;
    ViewPresentation from;
    ViewPresentation to;
    double start = 0;
    double duration = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    double damping = 1;
    double velocity = 0;
  };
  struct Pending {
    std::uint64_t id = 0;
    std::function<void(bool)> completion;
    std::vector<View*> touched;
    foundation::WorkHandle handle;
  };
  void complete(std::uint64_t id, bool finished);
  static ViewPresentation modelOf(const View& view);
  void apply(const Interpolation& i, double now, ViewPresentation& p) const;

  std::vector<Frame> frames_;
  int suppressed_ = 0;
  bool recording_ = false;
  std::vector<AnimationRecord> records_;
  // By id, which is the order they were made in.
  std::map<std::uint64_t, Pending> pending_;
  // Ids of the pending animations that touched each view.
  std::unordered_map<const View*, std::vector<std::uint64_t>> pendingByView_;
  // Each animated view's interpolations, oldest first.
  std::unordered_map<const View*, std::vector<Interpolation>> interpolations_;
  std::uint64_t nextId_ = 0;
  bool finish_ = true;
};

}  // namespace ui
