/*
 * Scrolls by moving the bounds origin and carries a drag from finger down to rest. beginDragging()
 * records the starting offset, dragTo() places the content relative to it, and endDragging()
 * chooses a target and either stops or moves there, at once or in steps on the main run loop.
 * Offset changes pass through setContentOffset(), which tells the subclass first and the delegate
 * second.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include <set>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ContentCover.h"

namespace ui {

namespace {

// The scroll views that are being dragged or decelerate; the loop stays in tracking mode while
// any is.
std::set<const ScrollView*>& trackingViews() {
  // Holds raw pointers, so a view must leave the set before it is destroyed.
  static std::set<const ScrollView*> views;
  return views;
}

}  // namespace

ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

ScrollView::~ScrollView() {
  deceleration_.cancel();
  holdTrackingMode(false);
}

void ScrollView::holdTrackingMode(bool hold) {
  // Repeated calls do nothing, as when a new drag catches a deceleration that already holds the
  // mode.
  if (hold == holdsTrackingMode_) return;
  holdsTrackingMode_ = hold;
  auto& views = trackingViews();
  auto& loop = foundation::RunLoop::main();
  if (hold) {
    views.insert(this);
    loop.setMode(foundation::RunLoopMode::Tracking);
  } else {
    views.erase(this);
    // With two views moving, the first to stop leaves the other in the set and the loop stays in
    // tracking mode.
    if (views.empty()) loop.setMode(foundation::RunLoopMode::Default);
  }
}

void ScrollView::setContentOffset(Point p) {
  Rect b = bounds();
  // An unchanged offset sends no callbacks.
  if (b.origin == p) return;
  b.origin = p;
  setBounds(b);
  // Keeps the view alive if a callback drops its last other owner.
  auto keep = sharedAs<ScrollView>();
  didScroll();
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point p, bool animated) {
  // The offset jumps at once; `animated` only adds the end callback, 0.3 seconds later.
  setContentOffset(p);
  if (animated) {
    std::weak_ptr<ScrollView> weak = sharedAs<ScrollView>();
    foundation::RunLoop::main().postAfter(kScrollAnimationDuration, [weak] {
      auto self = weak.lock();
      if (!self) return;
      if (auto d = self->delegate()) d->scrollViewDidEndScrollingAnimation(*self);
    });
  }
}

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
  const Rect b = bounds();
  // What floats over the list's bottom (a floating button) can be scrolled clear of.
  const double bottom = std::max(contentInset_.bottom, ContentCover::bottomOverlap(*this));
  // Content 300 high in a view 500 high gives -200, which the outer max raises to 0 without
  // insets. The maximum thus never falls below the minimum, as std::clamp requires.
  return {std::max(-contentInset_.left, contentSize_.width + contentInset_.right - b.width()),
          std::max(-contentInset_.top, contentSize_.height + bottom - b.height())};
}

Point ScrollView::clamp(Point p) const {
  const Point lo = minimumContentOffset(), hi = maximumContentOffset();
  return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

void ScrollView::scrollRectToVisible(const Rect& r, bool animated) {
  const Rect b = bounds();
  Point o = b.origin;
  // A view showing 100 to 200 moves to 130 for a rectangle from 150 to 230. One that sticks out on
  // both sides is aligned at its near edge.
  if (r.minX() < b.minX()) o.x = r.minX();
  else if (r.maxX() > b.maxX()) o.x = r.maxX() - b.width();
  if (r.minY() < b.minY()) o.y = r.minY();
  else if (r.maxY() > b.maxY()) o.y = r.maxY() - b.height();
  setContentOffset(clamp(o), animated);
}

void ScrollView::beginDragging() {
  if (!scrollEnabled_) return;
  // A finger on decelerating content stops it where it is.
  deceleration_.cancel();
  decelerating_.reset();
  tracking_ = true;
  dragStart_ = contentOffset();
  holdTrackingMode(true);
  if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::dragTo(Point translation) {
  if (!tracking_) return;
  // Measured from the drag's start, so repeated calls don't add up: start 100 and translation -30
  // give 130. When bouncing, the offset may pass the limits until the finger lifts.
  Point o{dragStart_.x - translation.x, dragStart_.y - translation.y};
  if (!bounces_) o = clamp(o);
  setContentOffset(o);
}

void ScrollView::endDragging(Point velocity) { endDragging(velocity, 0); }

void ScrollView::endDragging(Point velocity, double decelerationSeconds) {
  if (!tracking_) return;
  auto keep = sharedAs<ScrollView>();
  Point target = clamp(contentOffset());
  if (paging_) {
    const Rect b = bounds();
    // With pages of 320, offset 400 is index 1.25: a positive velocity goes to 640, a negative one
    // to 320, and none rounds to 320. An empty page size would divide by zero.
    auto snap = [](double offset, double page, double v) {
      if (page <= 0) return offset;
      double index = offset / page;
      index = v > 0 ? std::ceil(index) : v < 0 ? std::floor(index) : std::round(index);
      return index * page;
    };
    target = clamp({snap(contentOffset().x, b.width(), velocity.x), snap(contentOffset().y, b.height(), velocity.y)});
  }
  // The subclass's answer is clamped, but the delegate's change on the next line is taken as it
  // is.
  target = clamp(targetContentOffset(target, velocity));
  if (auto d = delegate()) d->scrollViewWillEndDragging(*this, velocity, target);
  tracking_ = false;
  const bool decelerate = !(target == contentOffset());
  if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
  if (!decelerate) {
    holdTrackingMode(false);
    return;
  }
  // Set even when the move is immediate, so isDecelerating() is true during its scroll callback.
  decelerating_ = std::make_unique<TimedAnimation>();
  if (decelerationSeconds <= 0) {
    finishDeceleration(target);
    return;
  }
  decelerationStep(contentOffset(), target, 0, decelerationSeconds);
}

void ScrollView::decelerationStep(Point from, Point to, double elapsed, double duration) {
  if (elapsed >= duration) {
    finishDeceleration(to);
    return;
  }
  // Ease out: fast at first, slowing to rest.
  const double t = elapsed / duration;
  // Halfway through the time, t = 0.5 gives k = 0.875 of the distance.
  const double k = 1 - (1 - t) * (1 - t) * (1 - t);
  setContentOffset({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
  std::weak_ptr<ScrollView> weak = sharedAs<ScrollView>();
  // Capped at the duration, so the last step lands in the finishing branch and sets the exact
  // target.
  const double next = std::min(duration, elapsed + kDecelerationStep);
  deceleration_ = foundation::RunLoop::main().postAfter(kDecelerationStep, [weak, from, to, next, duration] {
    if (auto self = weak.lock()) self->decelerationStep(from, to, next, duration);
  });
}

void ScrollView::finishDeceleration(Point target) {
  auto keep = sharedAs<ScrollView>();
  setContentOffset(target);
  // Cleared before the delegate call, which therefore sees a view at rest.
  decelerating_.reset();
  holdTrackingMode(false);
  if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

void ScrollView::drag(Point translation, Point velocity) {
  if (!scrollEnabled_) return;
  auto keep = sharedAs<ScrollView>();
  beginDragging();
  dragTo(translation);
  endDragging(velocity);
}

}  // namespace ui
