/*
 * Draws a still ring of twelve fading spokes and lets a repeating layer animation turn it.
 * animating_ guards start and stop against repeated calls, and together with hidesWhenStopped_ it
 * decides whether the view is hidden.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <cmath>
#include <limits>

#include "platform/ui/GraphicsContext.h"

namespace ui {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style)
    : View(Rect({0, 0}, style == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20})), style_(style) {
  setUserInteractionEnabled(false);
  setOpaque(false);
  setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
  hidesWhenStopped_ = h;
  // A running spinner stays visible; stopAnimating applies the new setting later.
  if (!animating_) setHidden(h);
}

void ActivityIndicatorView::startAnimating() {
  if (animating_) return;
  animating_ = true;
  setHidden(false);
  // A full turn ends where it began, so the repeats join without a jump. stopAnimating removes the
  // animation by the same "rotation" key.
  LayerAnimation spin = LayerAnimation::basic("transform.rotation.z", 0, 2 * M_PI, 1.0);
  spin.repeatCount = std::numeric_limits<double>::infinity();
  layer()->addAnimation(spin, "rotation");
}

void ActivityIndicatorView::stopAnimating() {
  if (!animating_) return;
  animating_ = false;
  layer()->removeAnimation("rotation");
  if (hidesWhenStopped_) setHidden(true);
}

Size ActivityIndicatorView::sizeThatFits(Size) const {
  // Ignores the offered size; these numbers must match the constructor's frame.
  return style_ == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::draw(GraphicsContext& context, const Rect&) {
  const Color base = color_.value_or(style_ == ActivityIndicatorStyle::Gray ? Color::gray() : Color::white());
  const Rect b = bounds();
  const double r = std::min(b.width(), b.height()) / 2;
  for (int i = 0; i < 12; ++i) {
    const double a = i * M_PI / 6;
    const Point inner{b.midX() + std::cos(a) * r * 0.45, b.midY() + std::sin(a) * r * 0.45};
    const Point outer{b.midX() + std::cos(a) * r * 0.9, b.midY() + std::sin(a) * r * 0.9};
    // Opacity climbs from 0.25 at spoke 0 to 1 at spoke 11. In a 20-point view r is 10, so spokes
    // run from 4.5 to 9 points off centre.
    context.strokeLine(inner, outer, r * 0.16, base.withAlpha(0.25 + 0.75 * i / 11.0), true);
  }
}

}  // namespace ui
