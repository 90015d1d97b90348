#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"

namespace ui {

ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

void ScrollView::setContentOffset(Point p) {
  Rect b = bounds();
  if (b.origin == p) return;
  b.origin = p;
  setBounds(b);
  auto keep = sharedAs<ScrollView>();
  didScroll();
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point p, bool animated) {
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
  return {std::max(-contentInset_.left, contentSize_.width + contentInset_.right - b.width()),
          std::max(-contentInset_.top, contentSize_.height + contentInset_.bottom - b.height())};
}

Point ScrollView::clamp(Point p) const {
  const Point lo = minimumContentOffset(), hi = maximumContentOffset();
  return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

void ScrollView::scrollRectToVisible(const Rect& r, bool animated) {
  const Rect b = bounds();
  Point o = b.origin;
  if (r.minX() < b.minX()) o.x = r.minX();
  else if (r.maxX() > b.maxX()) o.x = r.maxX() - b.width();
  if (r.minY() < b.minY()) o.y = r.minY();
  else if (r.maxY() > b.maxY()) o.y = r.maxY() - b.height();
  setContentOffset(clamp(o), animated);
}

void ScrollView::beginDragging() {
  if (!scrollEnabled_) return;
  tracking_ = true;
  if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::endDragging(Point velocity) {
  if (!tracking_) return;
  auto keep = sharedAs<ScrollView>();
  Point target = clamp(contentOffset());
  if (paging_) {
    const Rect b = bounds();
    auto snap = [](double offset, double page, double v) {
      if (page <= 0) return offset;
      double index = offset / page;
      index = v > 0 ? std::ceil(index) : v < 0 ? std::floor(index) : std::round(index);
      return index * page;
    };
    target = clamp({snap(contentOffset().x, b.width(), velocity.x), snap(contentOffset().y, b.height(), velocity.y)});
  }
  target = clamp(targetContentOffset(target, velocity));
  if (auto d = delegate()) d->scrollViewWillEndDragging(*this, velocity, target);
  tracking_ = false;
  const bool decelerate = !(target == contentOffset());
  if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
  if (decelerate) {
    decelerating_ = true;
    setContentOffset(target);
    decelerating_ = false;
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
  }
}

void ScrollView::drag(Point translation, Point velocity) {
  if (!scrollEnabled_) return;
  auto keep = sharedAs<ScrollView>();
  beginDragging();
  Point o{contentOffset().x - translation.x, contentOffset().y - translation.y};
  if (!bounces_) o = clamp(o);
  setContentOffset(o);
  endDragging(velocity);
}

}  // namespace ui
