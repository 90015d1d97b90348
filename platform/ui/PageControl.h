#pragma once

#include <memory>
#include <optional>

#include "platform/ui/Control.h"

namespace ui {

class PageControl;

enum class PageControlDotShape { Circle = 0, Square = 1, Triangle = 2, Ring = 3 };

// Per-dot colours; none answers the control's own colour for that dot.
class PageControlDelegate {
 public:
  virtual ~PageControlDelegate() = default;
  virtual std::optional<Color> colorForDotAtIndex(PageControl& control, int index) {
    (void)control; (void)index;
    return std::nullopt;
  }
  virtual std::optional<Color> selectedColorForDotAtIndex(PageControl& control, int index) {
    (void)control; (void)index;
    return std::nullopt;
  }
};

// Dots for pages: count, current page, dot and selected-dot size, shape and colour (or per dot
// from a delegate), spacing, and a limit on how many dots show at once (a window of dots that
// follows the current page). A tap on the left or right half moves one page and sends
// value-changed.
class PageControl : public Control {
 public:
  using Control::Control;
  int numberOfPages() const { return pages_; }
  void setNumberOfPages(int n);
  int currentPage() const { return current_; }
  void setCurrentPage(int p);
  // At most this many dots show; none: one per page.
  std::optional<int> numberOfVisiblePages() const { return visibleLimit_; }
  void setNumberOfVisiblePages(std::optional<int> n);
  bool hidesForSinglePage() const { return hidesForSingle_; }
  void setHidesForSinglePage(bool h) { hidesForSingle_ = h; setNeedsDisplay(); }

  std::optional<Color> dotColor() const { return dot_; }
  void setDotColor(std::optional<Color> c) { dot_ = c; setNeedsDisplay(); }
  std::optional<Color> selectedDotColor() const { return currentDot_; }
  void setSelectedDotColor(std::optional<Color> c) { currentDot_ = c; setNeedsDisplay(); }
  // The platform's names for the two colours.
  std::optional<Color> pageIndicatorTintColor() const { return dot_; }
  void setPageIndicatorTintColor(std::optional<Color> c) { setDotColor(c); }
  std::optional<Color> currentPageIndicatorTintColor() const { return currentDot_; }
  void setCurrentPageIndicatorTintColor(std::optional<Color> c) { setSelectedDotColor(c); }

  double dotSize() const { return dotSize_; }
  void setDotSize(double s);
  double selectedDotSize() const { return selectedDotSize_; }
  void setSelectedDotSize(double s);
  PageControlDotShape dotShape() const { return dotShape_; }
  void setDotShape(PageControlDotShape s) { dotShape_ = s; setNeedsDisplay(); }
  PageControlDotShape selectedDotShape() const { return selectedDotShape_; }
  void setSelectedDotShape(PageControlDotShape s) { selectedDotShape_ = s; setNeedsDisplay(); }
  // The stroke of a ring-shaped dot.
  double selectedDotLineWidth() const { return selectedLineWidth_; }
  void setSelectedDotLineWidth(double w) { selectedLineWidth_ = w; setNeedsDisplay(); }
  // Gap between neighbouring dots.
  double dotSpacing() const { return spacing_; }
  void setDotSpacing(double s);

  std::shared_ptr<PageControlDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<PageControlDelegate>& d) { delegate_ = d; setNeedsDisplay(); }

  // How many dots show, and the page of the first one.
  int visibleDotCount() const;
  int firstVisiblePage() const;
  // Where the page's dot is drawn (its square slot), in the control's coordinates; none when the
  // page's dot is not among the visible ones.
  std::optional<Rect> rectForDot(int page) const;
  // The colour the page's dot is drawn in.
  Color colorForDot(int page);

  Size sizeForNumberOfPages(int n) const;
  void touchesEnded(const Touch& touch) override;
  Size intrinsicContentSize() const override { return sizeForNumberOfPages(visibleDotCount()); }
  Size sizeThatFits(Size) const override { return intrinsicContentSize(); }
  void draw(GraphicsContext& context, const Rect& rect) override;

  static constexpr double kMinimumHeight = 37;

 private:
  double slot() const { return std::max(dotSize_, selectedDotSize_); }
  void geometryChanged();
  int pages_ = 0;
  int current_ = 0;
  std::optional<int> visibleLimit_;
  bool hidesForSingle_ = false;
  std::optional<Color> dot_;
  std::optional<Color> currentDot_;
  double dotSize_ = 7;
  double selectedDotSize_ = 7;
  double selectedLineWidth_ = 2;
  double spacing_ = 9;
  PageControlDotShape dotShape_ = PageControlDotShape::Circle;
  PageControlDotShape selectedDotShape_ = PageControlDotShape::Circle;
  std::weak_ptr<PageControlDelegate> delegate_;
};

}  // namespace ui
