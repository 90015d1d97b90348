/*
 * Blends view properties over time while the views themselves already hold their end values. run()
 * opens a frame, calls the animation block, and noteChange(), called ahead of a change, saves what
 * the view showed. When the block returns, the saved values and the view's new ones become an
 * interpolation, which presentation() lays over the model on request. A run loop timer then leads
 * to complete(), which drops the bookkeeping and calls the completion. Frames form a stack, so a
 * run() inside another's block gathers its own changes.
 */
#include "platform/ui/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/View.h"

namespace ui {

namespace {

double lerp(double a, double b, double t) { return a + (b - a) * t; }

Point lerp(Point a, Point b, double t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }

Rect lerp(const Rect& a, const Rect& b, double t) {
  return {lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t), lerp(a.width(), b.width(), t), lerp(a.height(), b.height(), t)};
}

// Blends the matrix entry by entry, not by angle: half way from the identity to a half turn, a and
// d go from 1 to -1 and are both 0, so the view collapses to a point.
AffineTransform lerp(const AffineTransform& a, const AffineTransform& b, double t) {
  AffineTransform r = a;
  r.a = lerp(a.a, b.a, t);
  r.b = lerp(a.b, b.b, t);
  r.c = lerp(a.c, b.c, t);
  r.d = lerp(a.d, b.d, t);
  r.tx = lerp(a.tx, b.tx, t);
  r.ty = lerp(a.ty, b.ty, t);
  return r;
}

std::optional<Color> lerp(const std::optional<Color>& a, const std::optional<Color>& b, double t) {
  // A missing colour blends as the same colour fully transparent.
  if (!a && !b) return std::nullopt;
  const Color from = a.value_or(b->withAlpha(0));
  const Color to = b.value_or(a->withAlpha(0));
  return Color{lerp(from.red, to.red, t), lerp(from.green, to.green, t), lerp(from.blue, to.blue, t),
               lerp(from.alpha, to.alpha, t)};
}

// A cubic Bézier timing curve through (0,0), (x1,y1), (x2,y2), (1,1): y for a given x.
double bezier(double x1, double y1, double x2, double y2, double x) {
  // One coordinate of the curve at parameter s; the term of the first point is gone because that
  // point is 0.
  auto at = [](double p1, double p2, double s) {
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
  };
  // Bisection finds the s whose x is the one asked for, which works because x rises with s when x1
  // and x2 lie in 0...1. Forty halvings leave an error below 1e-12. For (0.42, 0, 1, 1) and x =
  // 0.5, s ends near 0.374 and y near 0.32.
  double lo = 0, hi = 1, s = x;
  for (int i = 0; i < 40; ++i) {
    s = (lo + hi) / 2;
    if (at(x1, x2, s) < x) lo = s;
    else hi = s;
  }
  return at(y1, y2, s);
}

}  // namespace

namespace {
// Main thread only; a plain count outlives every static that may hold one.
std::size_t timedAnimations = 0;
}  // namespace

TimedAnimation::TimedAnimation() { ++timedAnimations; }
TimedAnimation::~TimedAnimation() { --timedAnimations; }

std::size_t Animator::timedAnimationCount() { return timedAnimations; }

Animator& Animator::shared() {
  static Animator animator;
  return animator;
}

// The curve sits in bits 16 to 19: 0x20000 gives 2, EaseOut. Zero and values above 3 fall back to
// EaseInOut.
AnimationCurve Animator::curveForOptions(unsigned options) {
  switch ((options >> 16) & 0xF) {
    case 1: return AnimationCurve::EaseIn;
    case 2: return AnimationCurve::EaseOut;
    case 3: return AnimationCurve::Linear;
    default: return AnimationCurve::EaseInOut;
  }
}

// Both ends are pinned, since the spring formula only comes close to 1. Between them a spring may
// pass 1, so callers must accept values beyond the end.
double Animator::curveValue(AnimationCurve curve, double t, double damping, double velocity) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  switch (curve) {
    case AnimationCurve::Linear: return t;
    case AnimationCurve::EaseIn: return bezier(0.42, 0, 1, 1, t);
    case AnimationCurve::EaseOut: return bezier(0, 0, 0.58, 1, t);
    case AnimationCurve::EaseInOut: return bezier(0.42, 0, 0.58, 1, t);
    case AnimationCurve::Spring: {
      // A damped spring that has settled (to a thousandth) when the time is up; time runs 0...1.
      const double zeta = std::clamp(damping, 0.05, 1.0);
      // The envelope is exp(-zeta * omega * t), so this choice makes it exp(-6.9), about 0.001, at
      // t = 1 whatever the damping: 0.5 gives omega 13.8 and a product of 6.9 again.
      const double omega = 6.9 / zeta;
      const double v0 = -velocity;  // the platform's velocity is towards the end value
      // Full damping needs its own formula, because wd below would be 0 and is divided by. In both
      // formulas the slope at t = 0 equals the given velocity.
      if (zeta >= 1) {
        const double e = std::exp(-omega * t);
        return 1 - e * (1 + (omega + v0) * t);
      }
      const double wd = omega * std::sqrt(1 - zeta * zeta);
      const double e = std::exp(-zeta * omega * t);
      return 1 - e * (std::cos(wd * t) + (zeta * omega + v0) / wd * std::sin(wd * t));
    }
  }
  return t;
}

ViewPresentation Animator::modelOf(const View& view) {
  ViewPresentation p;
  p.center = view.center();
  p.bounds = view.bounds();
  p.alpha = view.alpha();
  p.transform = view.transform();
  p.backgroundColor = view.backgroundColor();
  return p;
}

void Animator::apply(const Interpolation& i, double now, ViewPresentation& p) const {
  // With start 10 and duration 2, now = 10.5 gives t = 0.25. During a delay t is negative and is
  // held at 0 below, so the start value shows although the model has already changed.
  double t = i.duration > 0 ? (now - i.start) / i.duration : 1;
  if (t >= 1) return;  // finished: the model value shows
  const double v = curveValue(i.curve, std::max(0.0, t), i.damping, i.velocity);
  if (i.fields & kCenter) p.center = lerp(i.from.center, i.to.center, v);
  if (i.fields & kBounds) p.bounds = lerp(i.from.bounds, i.to.bounds, v);
  // A spring's overshoot would otherwise push alpha outside 0...1.
  if (i.fields & kAlpha) p.alpha = std::clamp(lerp(i.from.alpha, i.to.alpha, v), 0.0, 1.0);
  if (i.fields & kTransform) p.transform = lerp(i.from.transform, i.to.transform, v);
  if (i.fields & kBackground) p.backgroundColor = lerp(i.from.backgroundColor, i.to.backgroundColor, v);
}

// Starts from the model, so fields without a running interpolation show their real values. Entries
// are keyed by address, and the expired check keeps those of a destroyed view from applying to a
// new one there.
ViewPresentation Animator::presentation(const View& view) const {
  ViewPresentation p = modelOf(view);
  if (interpolations_.empty()) return p;
  auto found = interpolations_.find(&view);
  if (found == interpolations_.end()) return p;
  const double now = foundation::RunLoop::main().uptime();
  for (const auto& i : found->second) {
    if (!i.weak.expired()) apply(i, now, p);
  }
  return p;
}

// An animation still waiting out its delay counts as running.
bool Animator::hasRunningInterpolations() const {
  if (interpolations_.empty()) return false;
  const double now = foundation::RunLoop::main().uptime();
  for (const auto& [view, list] : interpolations_) {
    for (const auto& i : list) {
      if (now < i.start + i.duration && !i.weak.expired()) return true;
    }
  }
  return false;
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
  // Registers the view as touched even if the block changes nothing on it, so cancelAnimations()
  // can find this transition through it.
  if (transitionView) noteChange(transitionView.get(), "transition");
  if (animations) animations();
  Frame done = std::move(frames_.back());
  frames_.pop_back();

  Pending pending;
  pending.id = ++nextId_;
  pending.completion = std::move(completion);
  for (const auto& t : done.touched) pending.touched.push_back(t.view);
  const auto id = pending.id;

  // What each touched view moves between; a field it moves takes over from earlier animations.
  const double start = foundation::RunLoop::main().uptime() + std::max(0.0, delay);
  if (kind != AnimationRecord::Kind::Transition && duration > 0) {
    for (const auto& t : done.touched) {
      auto view = t.weak.lock();
      if (!view) continue;
      Interpolation i;
      i.pendingId = id;
      i.view = t.view;
      i.weak = t.weak;
      i.from = t.from;
      // Read after the block, so this is the end value; only fields that really differ are
      // animated.
      i.to = modelOf(*view);
      if (!(i.from.center == i.to.center)) i.fields |= kCenter;
      if (!(i.from.bounds == i.to.bounds)) i.fields |= kBounds;
      if (i.from.alpha != i.to.alpha) i.fields |= kAlpha;
      if (!(i.from.transform == i.to.transform)) i.fields |= kTransform;
      if (i.from.backgroundColor != i.to.backgroundColor) i.fields |= kBackground;
      if (!i.fields) continue;
      i.start = start;
      i.duration = duration;
      i.curve = kind == AnimationRecord::Kind::Spring ? AnimationCurve::Spring : curveForOptions(options);
      i.damping = kind == AnimationRecord::Kind::Spring ? damping : 1;
      i.velocity = velocity;
      auto& list = interpolations_[i.view];
      // If an earlier animation moves centre and alpha and this one moves alpha, the earlier keeps
      // only centre. There is no jump, as the new start value was taken from what was showing.
      for (auto& earlier : list) earlier.fields &= ~i.fields;
      // A view made where a gone one was does not inherit its interpolations.
      std::erase_if(list, [](const Interpolation& e) { return e.fields == 0 || e.weak.expired(); });
      list.push_back(std::move(i));
    }
  }

  // Posted for zero durations and transitions too, so completion always goes through complete().
  // finish_ is read when the timer fires, not now.
  pending.handle = foundation::RunLoop::main().postAfter(std::max(0.0, delay) + std::max(0.0, duration),
                                                         [this, id] { complete(id, finish_); });
  for (const View* view : pending.touched) pendingByView_[view].push_back(id);
  pending_.emplace(id, std::move(pending));
}

// A count rather than a flag, so the end of a nested call does not lift the outer one.
void Animator::performWithoutAnimation(const std::function<void()>& actions) {
  ++suppressed_;
  if (actions) actions();
  --suppressed_;
}

void Animator::noteChange(View* view, const char* property) {
  if (!isAnimating() || !view) return;
  auto& frame = frames_.back();
  // Only the first change of a view in a frame saves a start value; later changes in the same
  // block keep it.
  if (frame.touchedIndex.emplace(view, frame.touched.size()).second) {
    // Called before the change: what shows now is where the animation starts.
    Touched touched;
    touched.view = view;
    // Empty for a view no shared_ptr owns, and run() then creates no interpolation for it.
    touched.weak = std::static_pointer_cast<View>(view->weak_from_this().lock());
    touched.from = presentation(*view);
    frame.touched.push_back(std::move(touched));
  }
  if (!recording_) return;
  // While recording, one record is kept per change, not per view.
  AnimationRecord record = frame.prototype;
  record.view = std::static_pointer_cast<View>(view->weak_from_this().lock());
  record.property = property;
  records_.push_back(record);
}

// An id that is no longer pending is ignored, which covers calls still queued when reset() ran.
void Animator::complete(std::uint64_t id, bool finished) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return;
  for (const View* view : it->second.touched) {
    if (auto list = interpolations_.find(view); list != interpolations_.end()) {
      std::erase_if(list->second, [id](const Interpolation& i) { return i.pendingId == id; });
      if (list->second.empty()) interpolations_.erase(list);
    }
    if (auto ids = pendingByView_.find(view); ids != pendingByView_.end()) {
      std::erase(ids->second, id);
      if (ids->second.empty()) pendingByView_.erase(ids);
    }
  }
  // Taken out and erased before the call, because the completion may start or cancel animations
  // and so alter these maps.
  auto completion = std::move(it->second.completion);
  pending_.erase(it);
  if (completion) completion(finished);
}

// Cancels whole run() calls: when one also touched other views, their interpolations go too once
// the posted complete() runs.
void Animator::cancelAnimations(View* view) {
  std::vector<std::uint64_t> ids;
  if (auto found = pendingByView_.find(view); found != pendingByView_.end()) {
    for (auto id : found->second) {
      auto p = pending_.find(id);
      // An id already cancelled waits for its posted complete(), so a second cancel does not post
      // another.
      if (p == pending_.end() || p->second.handle.isCancelled()) continue;
      p->second.handle.cancel();
      ids.push_back(id);
    }
  }
  // Ids rise with each run(), so the completions are posted in the order the animations were
  // started.
  std::sort(ids.begin(), ids.end());
  // The view jumps to its model values at once.
  interpolations_.erase(view);
  for (auto id : ids) {
    // Posted instead of called, so completions do not run inside the caller's own work.
    foundation::RunLoop::main().post([this, id] { complete(id, false); });
  }
}

// Drops pending completions without calling them. nextId_ keeps counting, so a call left in the
// queue cannot match a later animation.
void Animator::reset() {
  for (auto& [id, p] : pending_) p.handle.cancel();
  pending_.clear();
  pendingByView_.clear();
  records_.clear();
  recording_ = false;
  interpolations_.clear();
  frames_.clear();
  suppressed_ = 0;
  finish_ = true;
}

}  // namespace ui
