/*
 * Lays out, draws and steps a row of page dots. The setters clamp counts, sizes and the page
 * index, and those that change the row's measurements also invalidate the intrinsic size. Layout
 * is worked out from the same few fields on each call, so drawing and rectForDot agree without a
 * cached copy. A touch changes the page through setCurrentPage, but only the touch path sends
 * value-changed.
 */
#include "platform/ui/PageControl.h"

#include <cairo.h>

#include <algorithm>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Touch.h"

namespace ui {

void PageControl::geometryChanged() {
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void PageControl::setNumberOfPages(int n) {
  pages_ = std::max(0, n);
  // Fewer pages pull the selection back: page 4 with a new count of 3 gives clamp(4, 0, 2) = 2.
  // The inner max keeps the upper bound at 0 when there are no pages, as std::clamp needs ordered
  // bounds.
  current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
  geometryChanged();
}

void PageControl::setCurrentPage(int p) {
  current_ = std::clamp(p, 0, std::max(0, pages_ - 1));
  setNeedsDisplay();
}

void PageControl::setNumberOfVisiblePages(std::optional<int> n) {
  visibleLimit_ = n ? std::optional<int>(std::max(0, *n)) : std::nullopt;
  geometryChanged();
}

void PageControl::setDotSize(double s) {
  dotSize_ = std::max(0.0, s);
  geometryChanged();
}

void PageControl::setSelectedDotSize(double s) {
  selectedDotSize_ = std::max(0.0, s);
  geometryChanged();
}

void PageControl::setDotSpacing(double s) {
  spacing_ = std::max(0.0, s);
  geometryChanged();
}

int PageControl::visibleDotCount() const { return visibleLimit_ ? std::min(*visibleLimit_, pages_) : pages_; }

int PageControl::firstVisiblePage() const {
  const int count = visibleDotCount();
  if (count <= 0 || count >= pages_) return 0;
  // The window of dots keeps the current page in its middle where the ends allow.
  return std::clamp(current_ - count / 2, 0, pages_ - count);
}

Size PageControl::sizeForNumberOfPages(int n) const {
  if (n <= 0) return {0, 0};
  // Slots take the larger of the two dot sizes, so the width stays the same as the selection
  // moves: three 7-point dots 9 apart need 3 * 7 + 2 * 9 = 39.
  return {n * slot() + (n - 1) * spacing_, std::max(slot(), kMinimumHeight)};
}

std::optional<Rect> PageControl::rectForDot(int page) const {
  const int count = visibleDotCount();
  const int first = firstVisiblePage();
  if (page < first || page >= first + count) return std::nullopt;
  const double total = sizeForNumberOfPages(count).width;
  const double x = bounds().midX() - total / 2 + (page - first) * (slot() + spacing_);
  return Rect{x, bounds().midY() - slot() / 2, slot(), slot()};
}

Color PageControl::colorForDot(int page) {
  std::optional<Color> c;
  auto d = delegate();
  if (page == current_) {
    if (d) c = d->selectedColorForDotAtIndex(*this, page);
    // The delegate's answer comes first, then the control's own colour, then white.
    return c.value_or(currentDot_.value_or(Color::white()));
  }
  if (d) c = d->colorForDotAtIndex(*this, page);
  return c.value_or(dot_.value_or(Color::white(1, 0.2)));
}

void PageControl::touchesEnded(const Touch& touch) {
  if (!isEnabled() || pages_ == 0) return;
  if (isHighlighted()) setHighlighted(false);
  const Point p = touch.locationInView(this);
  const int before = current_;
  setCurrentPage(p.x < bounds().midX() ? current_ - 1 : current_ + 1);
  // At either end the clamp leaves current_ unchanged, so such a tap sends nothing.
  if (current_ != before) sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void PageControl::draw(GraphicsContext& context, const Rect&) {
  if (pages_ == 0 || (hidesForSingle_ && pages_ == 1)) return;
  const int first = firstVisiblePage();
  const int count = visibleDotCount();
  for (int page = first; page < first + count; ++page) {
    const auto r = rectForDot(page);
    if (!r) continue;
    const bool selected = page == current_;
    const double size = selected ? selectedDotSize_ : dotSize_;
    const PageControlDotShape shape = selected ? selectedDotShape_ : dotShape_;
    const Color color = colorForDot(page);
    // Centred in its slot, so a smaller dot stays in line with a larger selected one.
    const Rect dot{r->midX() - size / 2, r->midY() - size / 2, size, size};
    switch (shape) {
      case PageControlDotShape::Circle:
        context.fillEllipse(dot, color);
        break;
      case PageControlDotShape::Square:
        context.fillRect(dot, color);
        break;
      case PageControlDotShape::Ring: {
        // The stroke stays inside the dot's size.
        const double w = std::min(selected ? selectedLineWidth_ : 1.0, size / 2);
        context.strokeEllipse(dot.insetBy(w / 2, w / 2), w, color);
        break;
      }
      case PageControlDotShape::Triangle: {
        cairo_t* cr = context.cairo();
        cairo_save(cr);
        cairo_move_to(cr, dot.midX(), dot.minY());
        cairo_line_to(cr, dot.maxX(), dot.maxY());
        cairo_line_to(cr, dot.minX(), dot.maxY());
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_fill(cr);
        cairo_restore(cr);
        break;
      }
    }
  }
}

}  // namespace ui
