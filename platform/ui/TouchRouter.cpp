/*
 * Follows one pointer from touch-down to lift and decides what it becomes. The state of a touch
 * lives in one Active object, made by began, fed by moved and dropped by ended or cancelled; those
 * three do nothing without one. While the claim is None the hit view gets the touch; the
 * long-press timer or enough movement may set a claim, which then holds until the end. Wheel
 * scrolling runs beside this with its own weak target, running total and rest timer. Handlers may
 * call back into the router, so active_ is checked again after several calls.
 */
#include "platform/ui/TouchRouter.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Application.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

// What a touch in progress turned into (named, not file-local: Active holds one, and the file
// may be compiled in one unit with others).
namespace touch_router {
enum class Claim { None, LongPress, Pan, EdgePan, Swipe, Scroll };
}  // namespace touch_router
using touch_router::Claim;

namespace {

using Recognizers = std::vector<std::shared_ptr<GestureRecognizer>>;

double now() { return foundation::RunLoop::main().uptime(); }

bool shouldBegin(GestureRecognizer& g) {
  auto d = g.delegate();
  return !d || d->gestureRecognizerShouldBegin(g);
}

// The first recogniser that may begin, and those that recognise together with it.
Recognizers winners(const Recognizers& all) {
  // Callers gather recognisers from the hit view outwards, or from one view, so the innermost
  // willing one leads. Each later one is checked against that leader alone, and a yes from either
  // delegate lets it in.
  Recognizers out;
  for (auto& g : all) {
    if (!shouldBegin(*g)) continue;
    if (out.empty()) {
      out.push_back(g);
      continue;
    }
    auto d = out.front()->delegate();
    auto d2 = g->delegate();
    if ((d && d->shouldRecognizeSimultaneously(*out.front(), *g)) ||
        (d2 && d2->shouldRecognizeSimultaneously(*g, *out.front()))) {
      out.push_back(g);
    }
  }
  return out;
}

bool canScroll(const ScrollView& s, bool horizontal) {
  if (!s.isScrollEnabled()) return false;
  // An axis counts only if the offset has room to move along it, so a scroll view whose content
  // fits leaves the drag or wheel to views further out.
  const Point lo = s.minimumContentOffset(), hi = s.maximumContentOffset();
  return horizontal ? hi.x > lo.x : hi.y > lo.y;
}

Point clampOffset(const ScrollView& s, Point p) {
  const Point lo = s.minimumContentOffset(), hi = s.maximumContentOffset();
  return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

unsigned directionOf(Point t) {
  if (std::abs(t.x) >= std::abs(t.y)) return t.x >= 0 ? SwipeDirection::Right : SwipeDirection::Left;
  return t.y >= 0 ? SwipeDirection::Down : SwipeDirection::Up;
}

double distanceAlong(Point t, unsigned direction) {
  switch (direction) {
    case SwipeDirection::Right: return t.x;
    case SwipeDirection::Left: return -t.x;
    case SwipeDirection::Down: return t.y;
    default: return -t.y;
  }
}

}  // namespace

struct TouchRouter::Active {
  struct Sample {
    double time;
    Point p;
  };
  std::weak_ptr<Window> window;
  // Held strongly, so the view that got the touch's start also gets its end, even if it leaves the
  // tree in between.
  std::shared_ptr<View> hit;
  Point start, last;
  // Where the pointer was over the last kVelocityWindow (and the sample just before it).
  std::vector<Sample> samples;
  Point velocity;  // points per second
  int tapCount = 1;
  Recognizers taps, longPresses, edgePans;
  Claim claim = Claim::None;
  Recognizers claimed;
  bool swipeDone = false;
  unsigned swipeDirection = 0;
  std::shared_ptr<ScrollView> scrolling;
  Point scrollStart;
  // Once set, the hit view hears nothing more of this touch.
  bool viewCancelled = false;
  foundation::WorkHandle longPressTimer;

  Touch touch(TouchPhase phase) const { return Touch(window.lock(), hit, last, phase, tapCount); }

  // Notes the pointer at `p` and measures its speed at `t` from the first sample inside the
  // window: a pointer that stood still for the whole window has none, however fast it came.
  void sample(double t, Point p) {
    last = p;
    // Two positions with the same clock reading share one sample, which keeps the times strictly
    // rising.
    if (samples.empty() || t > samples.back().time) samples.push_back({t, p});
    else samples.back().p = p;
    while (samples.size() > 2 && samples[1].time < t - kVelocityWindow) samples.erase(samples.begin());
    // Take samples at 0.02 s and 0.06 s with y at 0 and 20, then y 40 at t = 0.10: the first lies
    // inside the window, so the speed is 40 / 0.08 = 500 points per second. The sample just taken
    // has time t and is passed over, so dt stays above zero.
    velocity = {0, 0};
    for (const auto& s : samples) {
      if (s.time < t - kVelocityWindow || s.time >= t) continue;
      const double dt = t - s.time;
      velocity = {(p.x - s.p.x) / dt, (p.y - s.p.y) / dt};
      break;
    }
  }
};

TouchRouter::TouchRouter() = default;

TouchRouter::~TouchRouter() {
  // Both timer callbacks capture this, so neither may outlive the router.
  if (active_) active_->longPressTimer.cancel();
  wheelEnd_.cancel();
}

bool TouchRouter::isTracking() const { return active_ != nullptr; }

void TouchRouter::began(const std::shared_ptr<Window>& window, Point p, int tapCount) {
  if (active_) cancelled();
  if (!window) return;
  Application::shared().keyFocus().pointerUsed();
  window->layoutIfNeeded();
  auto hit = window->hitTest(p);
  if (!hit) return;
  auto a = std::make_unique<Active>();
  a->window = window;
  a->hit = hit;
  a->start = a->last = p;
  a->samples.push_back({now(), p});
  a->tapCount = std::max(1, tapCount);
  const Touch touch = a->touch(TouchPhase::Began);
  const Rect b = window->bounds();
  for (auto v = hit; v; v = v->superview()) {
    for (auto& g : v->gestureRecognizers()) {
      if (!g->isEnabled()) continue;
      if (auto d = g->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*g, touch)) continue;
      switch (g->kind()) {
        case GestureKind::Tap: a->taps.push_back(g); break;
        case GestureKind::LongPress: a->longPresses.push_back(g); break;
        case GestureKind::ScreenEdgePan: {
          const unsigned edges = static_cast<ScreenEdgePanGestureRecognizer&>(*g).edges;
          // Measured from the window's edges, not the view's: in a window 390 wide, x = 375 is 15
          // from the right and qualifies, x = 360 is 30 away and does not.
          const bool near = ((edges & RectEdge::Left) && p.x - b.minX() <= kEdgeWidth) ||
                            ((edges & RectEdge::Right) && b.maxX() - p.x <= kEdgeWidth) ||
                            ((edges & RectEdge::Top) && p.y - b.minY() <= kEdgeWidth) ||
                            ((edges & RectEdge::Bottom) && b.maxY() - p.y <= kEdgeWidth);
          if (near) a->edgePans.push_back(g);
          break;
        }
        default: break;  // pans and swipes are chosen once the pointer has moved
      }
    }
  }
  // Stored before the view hears of it, because touchesBegan may cancel the touch; the next check
  // then finds active_ empty and sets no timer.
  active_ = std::move(a);
  hit->touchesBegan(touch);
  if (!active_ || active_->longPresses.empty()) return;
  double shortest = 1e9;
  for (auto& g : active_->longPresses) {
    shortest = std::min(shortest, static_cast<LongPressGestureRecognizer&>(*g).minimumPressDuration);
  }
  Active* current = active_.get();
  active_->longPressTimer = foundation::RunLoop::main().postAfter(shortest, [this, current] {
    // A touch that ended, was replaced or already has a claim gets no long press. The comparison
    // comes first, since `current` may be read only while it is still the active touch.
    if (active_.get() != current || current->claim != Claim::None) return;
    auto found = winners(current->longPresses);
    if (found.empty()) return;
    current->claim = Claim::LongPress;
    current->claimed = found;
    bool cancels = false;
    for (auto& g : found) cancels = cancels || g->cancelsTouchesInView();
    if (cancels) cancelViewTouch();
    for (auto& g : found) g->drive(GestureState::Began, current->last);
  });
}

void TouchRouter::cancelViewTouch() {
  if (!active_ || active_->viewCancelled) return;
  // Set before the call, so a handler that gets back here cannot cancel twice.
  active_->viewCancelled = true;
  active_->hit->touchesCancelled(active_->touch(TouchPhase::Cancelled));
}

void TouchRouter::claimIfMovedFar() {
  auto& a = *active_;
  const Point t = a.last - a.start;
  // The distance is a straight line from the start: (6, 8) gives exactly 10 and passes.
  if (std::hypot(t.x, t.y) < kMoveThreshold) return;
  // From here on the touch is a movement and the long press is gone. If nothing claims it, later
  // moves try again with their own direction.
  a.longPressTimer.cancel();
  bool cancels = false;
  // Edge pans go first wherever they sit in the tree; the walk over the views is only for touches
  // without a willing one.
  if (auto found = winners(a.edgePans); !found.empty()) {
    a.claim = Claim::EdgePan;
    a.claimed = found;
  } else {
    const unsigned direction = directionOf(t);
    const bool horizontal = direction == SwipeDirection::Left || direction == SwipeDirection::Right;
    const Touch touch = a.touch(TouchPhase::Moved);
    // The innermost view with something willing wins; within one view the order is swipe, pan,
    // then its own scrolling. So a pan on a view inside a list beats the list.
    for (auto v = a.hit; v && a.claim == Claim::None; v = v->superview()) {
      Recognizers swipes, pans;
      for (auto& g : v->gestureRecognizers()) {
        if (!g->isEnabled()) continue;
        if (auto d = g->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*g, touch)) continue;
        if (g->kind() == GestureKind::Swipe && (static_cast<SwipeGestureRecognizer&>(*g).direction & direction)) {
          swipes.push_back(g);
        }
        if (g->kind() == GestureKind::Pan) pans.push_back(g);
      }
      if (auto found = winners(swipes); !found.empty()) {
        a.claim = Claim::Swipe;
        a.claimed = found;
        a.swipeDirection = direction;
      } else if (auto foundPans = winners(pans); !foundPans.empty()) {
        a.claim = Claim::Pan;
        a.claimed = foundPans;
      } else if (auto s = std::dynamic_pointer_cast<ScrollView>(v); s && canScroll(*s, horizontal)) {
        a.claim = Claim::Scroll;
        a.scrolling = s;
        a.scrollStart = s->contentOffset();
        cancels = true;
      }
    }
  }
  for (auto& g : a.claimed) cancels = cancels || g->cancelsTouchesInView();
  if (a.claim == Claim::None) return;
  if (cancels) cancelViewTouch();
  if (a.claim == Claim::Pan || a.claim == Claim::EdgePan) {
    // Translations count from where the pan began.
    a.start = a.last;
    for (auto& g : a.claimed) {
      auto& pan = static_cast<PanGestureRecognizer&>(*g);
      pan.setDriverTranslation({0, 0});
      pan.setDriverVelocity(a.velocity);
      pan.drive(GestureState::Began, a.last);
    }
  } else if (a.claim == Claim::Scroll) {
    // The content follows the finger from where it crossed the threshold on.
    a.start = a.last;
    a.scrolling->beginDragging();
  }
}

void TouchRouter::moved(Point p) {
  if (!active_) return;
  auto keep = active_->hit;
  auto& a = *active_;
  a.sample(now(), p);
  if (a.claim == Claim::None) claimIfMovedFar();
  // A handler called during the claim may have cancelled the touch, and then `a` refers to freed
  // state.
  if (!active_) return;
  // In the move that claimed a pan or scroll, start was just set to last, so this is zero and a
  // pan gets Began and Changed from the same move.
  const Point translation = a.last - a.start;
  switch (a.claim) {
    case Claim::None:
      if (!a.viewCancelled) a.hit->touchesMoved(a.touch(TouchPhase::Moved));
      break;
    case Claim::Pan:
    case Claim::EdgePan:
      for (auto& g : a.claimed) {
        auto& pan = static_cast<PanGestureRecognizer&>(*g);
        pan.setDriverTranslation(translation);
        pan.setDriverVelocity(a.velocity);
        pan.drive(GestureState::Changed, p);
      }
      break;
    case Claim::Swipe:
      // A swipe keeps the touch-down point as its start, so the points travelled before the claim
      // count towards its distance.
      if (!a.swipeDone && distanceAlong(translation, a.swipeDirection) >= kSwipeDistance) {
        a.swipeDone = true;
        for (auto& g : a.claimed) g->drive(GestureState::Ended, p);
      }
      break;
    case Claim::Scroll: {
      // The offset runs against the finger: from offset 100, a finger 30 points further down gives
      // 70.
      Point o{a.scrollStart.x - translation.x, a.scrollStart.y - translation.y};
      o = clampOffset(*a.scrolling, o);
      // An axis that cannot scroll keeps its starting offset, which clamping might have changed.
      if (!canScroll(*a.scrolling, true)) o.x = a.scrollStart.x;
      if (!canScroll(*a.scrolling, false)) o.y = a.scrollStart.y;
      a.scrolling->setContentOffset(o);
      break;
    }
    case Claim::LongPress:
      for (auto& g : a.claimed) g->drive(GestureState::Changed, p);
      break;
  }
}

void TouchRouter::ended(Point p) {
  if (!active_) return;
  // A lift at a new place is first handled as a move, so it can still claim, swipe or scroll.
  if (!(p == active_->last)) moved(p);
  if (!active_) return;
  // The speed at the lift, not at the last move: a pause before the lift is no throw.
  active_->sample(now(), p);
  // Taken out before the final handlers run: isTracking is already false, and a handler that
  // starts a new touch does not disturb this one.
  std::unique_ptr<Active> a = std::move(active_);
  a->longPressTimer.cancel();
  auto keep = a->hit;
  switch (a->claim) {
    case Claim::None: {
      // Recognisers that want exactly this many taps come first; one-tap recognisers take
      // every tap that nobody wants as a double (or triple) tap.
      Recognizers exact, single;
      for (auto& g : a->taps) {
        // With a one-tap and a two-tap recogniser, the second tap goes to the two-tap one alone; a
        // third tap matches neither exactly and goes to the one-tap one.
        const int required = std::max(1, static_cast<TapGestureRecognizer&>(*g).numberOfTapsRequired);
        if (required == a->tapCount) exact.push_back(g);
        else if (required == 1) single.push_back(g);
      }
      const Recognizers& matching = exact.empty() ? single : exact;
      auto found = winners(matching);
      bool cancels = false;
      for (auto& g : found) cancels = cancels || g->cancelsTouchesInView();
      for (auto& g : found) g->drive(GestureState::Ended, a->last);
      if (!a->viewCancelled) {
        if (cancels) a->hit->touchesCancelled(a->touch(TouchPhase::Cancelled));
        else a->hit->touchesEnded(a->touch(TouchPhase::Ended));
      }
      break;
    }
    case Claim::LongPress:
      for (auto& g : a->claimed) g->drive(GestureState::Ended, a->last);
      if (!a->viewCancelled) a->hit->touchesEnded(a->touch(TouchPhase::Ended));
      break;
    case Claim::Pan:
    case Claim::EdgePan:
      for (auto& g : a->claimed) {
        auto& pan = static_cast<PanGestureRecognizer&>(*g);
        pan.setDriverTranslation(a->last - a->start);
        pan.setDriverVelocity(a->velocity);
        pan.drive(GestureState::Ended, a->last);
      }
      if (!a->viewCancelled) a->hit->touchesEnded(a->touch(TouchPhase::Ended));
      break;
    case Claim::Swipe:
      if (!a->viewCancelled) a->hit->touchesEnded(a->touch(TouchPhase::Ended));
      break;
    case Claim::Scroll: {
      // The scroll view's velocity is in content points per millisecond; a slow lift rests
      // where it is (paging: the nearest page).
      Point v{-a->velocity.x / 1000.0, -a->velocity.y / 1000.0};
      // A finger moving up at 500 points per second gives v.y 0.5; at 150 it gives 0.15, which
      // counts as rest.
      if (std::abs(v.x) < 0.2) v.x = 0;
      if (std::abs(v.y) < 0.2) v.y = 0;
      a->scrolling->endDragging(v);
      break;
    }
  }
}

void TouchRouter::cancelled() {
  if (!active_) return;
  std::unique_ptr<Active> a = std::move(active_);
  a->longPressTimer.cancel();
  auto keep = a->hit;
  for (auto& g : a->claimed) {
    // A swipe recogniser gets no Began: it has fired already or not at all, so it has nothing to
    // cancel.
    if (a->claim != Claim::Swipe) g->drive(GestureState::Cancelled, a->last);
  }
  if (a->claim == Claim::Scroll) a->scrolling->endDragging({0, 0});
  if (!a->viewCancelled) a->hit->touchesCancelled(a->touch(TouchPhase::Cancelled));
}

void TouchRouter::scroll(const std::shared_ptr<Window>& window, Point p, Point delta) {
  if (!window || (delta.x == 0 && delta.y == 0)) return;
  window->layoutIfNeeded();
  std::shared_ptr<ScrollView> target, across;
  bool enclosed = false;
  Point d = delta;
  for (auto v = window->hitTest(p); v && !target; v = v->superview()) {
    auto s = std::dynamic_pointer_cast<ScrollView>(v);
    if (!s) continue;
    const bool h = canScroll(*s, true), vert = canScroll(*s, false);
    if ((delta.y != 0 && vert) || (delta.x != 0 && h)) {
      target = s;
    } else if (h && !vert) {
      if (!across) across = s;
    } else if (across && s->isScrollEnabled()) {
      // An enabled scroll view further out counts as the page even if its content fits and it
      // cannot scroll at all.
      enclosed = true;
    }
  }
  // A vertical wheel belongs to the page: a strip or pager inside one turns only with a
  // horizontal wheel (or Shift) and a drag. Only one that no page holds takes it across.
  if (!target && across && !enclosed && delta.y != 0 && delta.x == 0) {
    target = across;
    d = {delta.y, 0};
  }
  if (!target) return;
  auto current = wheelScroll_.lock();
  if (current != target) {
    // Moving to another scroll view ends the first drag before the next begins, so begin and end
    // calls stay paired; the total restarts for the new target.
    endWheelScroll();
    wheelScroll_ = target;
    wheelTotal_ = {0, 0};
    target->beginDragging();
  }
  wheelTotal_ = wheelTotal_ + d;
  const Point o = clampOffset(*target, target->contentOffset() + d);
  target->setContentOffset(o);
  wheelEnd_.cancel();
  wheelEnd_ = foundation::RunLoop::main().postAfter(kWheelRestDelay, [this] { endWheelScroll(); });
}

void TouchRouter::endWheelScroll() {
  wheelEnd_.cancel();
  auto s = wheelScroll_.lock();
  // Cleared before endDragging, so a second call finds nothing to end.
  wheelScroll_.reset();
  if (!s) return;
  // A paging scroll view turns to the next page in the direction scrolled once it went far
  // enough; otherwise it rests where the wheel left it.
  auto sign = [](double v) { return std::abs(v) >= 30 ? (v > 0 ? 1.0 : -1.0) : 0.0; };
  // With paging, wheel travel of 45 points counts as 1 and -20 as 0. Without paging no velocity is
  // passed.
  s->endDragging(s->isPagingEnabled() ? Point{sign(wheelTotal_.x), sign(wheelTotal_.y)} : Point{0, 0});
  wheelTotal_ = {0, 0};
}

}  // namespace ui
