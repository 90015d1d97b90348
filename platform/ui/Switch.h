#pragma once

#include <optional>

#include "platform/ui/Control.h"

namespace ui {

// An on/off switch (51 × 31). A tap flips it and sends value-changed.
class Switch : public Control {
 public:
  explicit Switch(const Rect& frame = {});
  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false) { (void)animated; on_ = on; setNeedsDisplay(); }
  std::optional<Color> onTintColor() const { return onTint_; }
  void setOnTintColor(std::optional<Color> c) { onTint_ = c; setNeedsDisplay(); }
  void touchesEnded(const Touch& touch) override;
  Size sizeThatFits(Size) const override { return {51, 31}; }
  Size intrinsicContentSize() const override { return {51, 31}; }
  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  bool on_ = false;
  std::optional<Color> onTint_;
};

// A horizontal value between a minimum and a maximum.
class Slider : public Control {
 public:
  using Control::Control;
  float value() const { return value_; }
  void setValue(float v, bool animated = false);
  float minimumValue() const { return min_; }
  void setMinimumValue(float v) { min_ = v; setValue(value_); }
  float maximumValue() const { return max_; }
  void setMaximumValue(float v) { max_ = v; setValue(value_); }
  // A finger moving the thumb to the value: sets it and sends value-changed.
  void slide(float value);
  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  float value_ = 0;
  float min_ = 0;
  float max_ = 1;
};

}  // namespace ui
