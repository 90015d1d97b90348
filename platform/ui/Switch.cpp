/*
 * Draws an on/off switch and a slider and notifies their targets. A touch lifted inside the switch
 * flips it; slide clamps through setValue and then notifies, while setValue alone only redraws.
 */
#include "platform/ui/Switch.h"

#include <algorithm>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Touch.h"

namespace ui {

// Only the frame's origin is used; the size is fixed, and draw relies on it.
Switch::Switch(const Rect& frame) : Control(Rect(frame.origin, {51, 31})) {
  // Taken once, so a later change of the appearance does not reach this switch.
  onTint_ = Appearance::shared().switchOnTintColor;
  setOpaque(false);
}

void Switch::touchesEnded(const Touch& touch) {
  if (!isEnabled()) return;
  // Keeps the switch alive while its targets run.
  auto keep = sharedAs<Switch>();
  if (isHighlighted()) setHighlighted(false);
  if (!pointInside(touch.locationInView(this))) return;
  on_ = !on_;
  setNeedsDisplay();
  sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Switch::draw(GraphicsContext& context, const Rect&) {
  const Rect b(0, 0, 51, 31);
  const Color track = on_ ? onTint_.value_or(Color::rgba(76 / 255.0, 217 / 255.0, 100 / 255.0)) : Color::white(0.9, 1);
  context.fillRoundedRect(b, 15.5, track);
  // Both places leave a gap of 2: on, the knob ends at 22 + 27 = 49 of 51.
  const Rect knob = on_ ? Rect(22, 2, 27, 27) : Rect(2, 2, 27, 27);
  context.fillEllipse(knob, Color::white());
  context.strokeEllipse(knob, 0.5, Color::white(0.8, 1));
}

void Slider::setValue(float v, bool) {
  value_ = std::clamp(v, min_, max_);
  setNeedsDisplay();
}

void Slider::slide(float v) {
  if (!isEnabled()) return;
  setValue(v);
  sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Slider::draw(GraphicsContext& context, const Rect&) {
  const Rect b = bounds();
  // An empty range gives 0, not a division by zero. Value 2.5 in 0 to 10 is 0.25: at width 200 the
  // bar ends at 50, under the knob's centre.
  const double f = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
  context.fillRoundedRect({0, b.midY() - 1, b.width(), 2}, 1, Color::white(0.8, 1));
  context.fillRoundedRect({0, b.midY() - 1, b.width() * f, 2}, 1, tintColor());
  context.fillEllipse({b.width() * f - 14, b.midY() - 14, 28, 28}, Color::white());
}

}  // namespace ui
