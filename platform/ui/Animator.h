#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"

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

// The animation engine: animation blocks apply their end state at once; the completion runs on
// the run loop's clock after delay + duration (on the next turn for zero), told whether the
// animation finished. Tests read the records and can make completions report "not finished".
class Animator {
 public:
  static Animator& shared();

  void run(AnimationRecord::Kind kind, double duration, double delay, unsigned options,
           double damping, double velocity, const std::shared_ptr<View>& transitionView,
           const std::function<void()>& animations, std::function<void(bool)> completion);
  void performWithoutAnimation(const std::function<void()>& actions);

  // Inside an animation block (and not in performWithoutAnimation)?
  bool isAnimating() const { return !frames_.empty() && suppressed_ == 0; }
  // Called by views when an animatable property changes.
  void noteChange(View* view, const char* property);
  // Ends the pending animations that touched the view; their completions get `false`.
  void cancelAnimations(View* view);

  const std::vector<AnimationRecord>& records() const { return records_; }
  void clearRecords() { records_.clear(); }
  // What completions report from now on (true unless a test says otherwise).
  void setCompletionsFinish(bool finished) { finish_ = finished; }
  std::size_t pendingCount() const { return pending_.size(); }
  // Forgets records and pending work (between tests).
  void reset();

 private:
  struct Frame {
    AnimationRecord prototype;
    std::vector<View*> touched;
  };
  struct Pending {
    std::uint64_t id = 0;
    std::function<void(bool)> completion;
    std::vector<View*> touched;
    foundation::WorkHandle handle;
  };
  void complete(std::uint64_t id, bool finished);

  std::vector<Frame> frames_;
  int suppressed_ = 0;
  std::vector<AnimationRecord> records_;
  std::vector<Pending> pending_;
  std::uint64_t nextId_ = 0;
  bool finish_ = true;
};

}  // namespace ui
