#include "platform/ui/Animator.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace ui {

Animator& Animator::shared() {
  static Animator animator;
  return animator;
}

void Animator::run(AnimationRecord::Kind kind, double duration, double delay, unsigned options,
                   double damping, double velocity, const std::shared_ptr<View>& transitionView,
                   const std::function<void()>& animations, std::function<void(bool)> completion) {
  Frame frame;
  frame.prototype.kind = kind;
  frame.prototype.duration = duration;
  frame.prototype.delay = delay;
  frame.prototype.options = options;
  frame.prototype.damping = damping;
  frame.prototype.velocity = velocity;
  frames_.push_back(frame);
  if (transitionView) noteChange(transitionView.get(), "transition");
  if (animations) animations();
  Frame done = std::move(frames_.back());
  frames_.pop_back();

  Pending pending;
  pending.id = ++nextId_;
  pending.completion = std::move(completion);
  pending.touched = std::move(done.touched);
  const auto id = pending.id;
  pending.handle = foundation::RunLoop::main().postAfter(std::max(0.0, delay) + std::max(0.0, duration),
                                                         [this, id] { complete(id, finish_); });
  pending_.push_back(std::move(pending));
}

void Animator::performWithoutAnimation(const std::function<void()>& actions) {
  ++suppressed_;
  if (actions) actions();
  --suppressed_;
}

void Animator::noteChange(View* view, const char* property) {
  if (!isAnimating() || !view) return;
  auto& frame = frames_.back();
  if (std::find(frame.touched.begin(), frame.touched.end(), view) == frame.touched.end()) {
    frame.touched.push_back(view);
  }
  AnimationRecord record = frame.prototype;
  record.view = std::static_pointer_cast<View>(view->weak_from_this().lock());
  record.property = property;
  records_.push_back(record);
}

void Animator::complete(std::uint64_t id, bool finished) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
  if (it == pending_.end()) return;
  auto completion = std::move(it->completion);
  pending_.erase(it);
  if (completion) completion(finished);
}

void Animator::cancelAnimations(View* view) {
  std::vector<std::uint64_t> ids;
  for (auto& p : pending_) {
    if (std::find(p.touched.begin(), p.touched.end(), view) != p.touched.end()) {
      p.handle.cancel();
      ids.push_back(p.id);
    }
  }
  for (auto id : ids) {
    foundation::RunLoop::main().post([this, id] { complete(id, false); });
  }
}

void Animator::reset() {
  for (auto& p : pending_) p.handle.cancel();
  pending_.clear();
  records_.clear();
  frames_.clear();
  suppressed_ = 0;
  finish_ = true;
}

}  // namespace ui
