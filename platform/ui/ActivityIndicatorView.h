/*
 * Declares a spinner view whose size follows from its style and whose visibility follows from its
 * running state. Callers switch it with startAnimating and stopAnimating.
 */
#pragma once

#include <optional>

#include "platform/ui/View.h"

namespace ui {

enum class ActivityIndicatorStyle { WhiteLarge = 0, White = 1, Gray = 2 };

// A spinner: animating between start and stop; hidden while stopped when told so.
class ActivityIndicatorView : public View {
 public:
  explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
  ActivityIndicatorStyle style() const { return style_; }
  void setStyle(ActivityIndicatorStyle s) { style_ = s; }
  std::optional<Color> color() const { return color_; }
  void setColor(std::optional<Color> c) { color_ = c; setNeedsDisplay(); }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool h);
  bool isAnimating() const { return animating_; }
  void startAnimating();
  void stopAnimating();
  Size sizeThatFits(Size) const override;
  Size intrinsicContentSize() const override { return sizeThatFits({}); }
  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  ActivityIndicatorStyle style_;
  // When empty, draw uses gray for the Gray style and white for the others.
  std::optional<Color> color_;
  // With this default a new spinner stays hidden until startAnimating.
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
};


}  // namespace ui
