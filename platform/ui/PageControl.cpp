#include "platform/ui/PageControl.h"

#include <algorithm>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Touch.h"

namespace ui {

void PageControl::setNumberOfPages(int n) {
  pages_ = std::max(0, n);
  current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void PageControl::setCurrentPage(int p) {
  current_ = std::clamp(p, 0, std::max(0, pages_ - 1));
  setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int n) const { return {n > 0 ? n * 16.0 - 9 + 14 : 0, 37}; }

void PageControl::touchesEnded(const Touch& touch) {
  if (!isEnabled() || pages_ == 0) return;
  if (isHighlighted()) setHighlighted(false);
  const Point p = touch.locationInView(this);
  const int before = current_;
  setCurrentPage(p.x < bounds().midX() ? current_ - 1 : current_ + 1);
  if (current_ != before) sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void PageControl::draw(GraphicsContext& context, const Rect&) {
  if (pages_ == 0 || (hidesForSingle_ && pages_ == 1)) return;
  const double total = pages_ * 16.0 - 9;
  double x = bounds().midX() - total / 2;
  for (int i = 0; i < pages_; ++i) {
    const Color c = i == current_ ? currentDot_.value_or(Color::white()) : dot_.value_or(Color::white(1, 0.2));
    context.fillEllipse({x, bounds().midY() - 3.5, 7, 7}, c);
    x += 16;
  }
}

}  // namespace ui
