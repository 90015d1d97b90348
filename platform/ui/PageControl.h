#pragma once

#include <optional>

#include "platform/ui/Control.h"

namespace ui {

// Dots for pages: count, current page, colours; a tap on the left or right half moves one
// page and sends value-changed.
class PageControl : public Control {
 public:
  using Control::Control;
  int numberOfPages() const { return pages_; }
  void setNumberOfPages(int n);
  int currentPage() const { return current_; }
  void setCurrentPage(int p);
  bool hidesForSinglePage() const { return hidesForSingle_; }
  void setHidesForSinglePage(bool h) { hidesForSingle_ = h; }
  std::optional<Color> pageIndicatorTintColor() const { return dot_; }
  void setPageIndicatorTintColor(std::optional<Color> c) { dot_ = c; setNeedsDisplay(); }
  std::optional<Color> currentPageIndicatorTintColor() const { return currentDot_; }
  void setCurrentPageIndicatorTintColor(std::optional<Color> c) { currentDot_ = c; setNeedsDisplay(); }
  Size sizeForNumberOfPages(int n) const;
  void touchesEnded(const Touch& touch) override;
  Size intrinsicContentSize() const override { return sizeForNumberOfPages(pages_); }
  Size sizeThatFits(Size) const override { return sizeForNumberOfPages(pages_); }
  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  int pages_ = 0;
  int current_ = 0;
  bool hidesForSingle_ = false;
  std::optional<Color> dot_;
  std::optional<Color> currentDot_;
};

}  // namespace ui
