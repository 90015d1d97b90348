/*
 * Switches an entry field between its focused, resting and error looks by animating two views, the
 * placeholder label and the line. Focus and rest write the caller's placeholderBottom and then
 * share one move step, while error only recolours and leaves that value alone. The caller keeps
 * the value and can pass it to placeholderFrame in its own layout, which puts the label where the
 * animation left it.
 */
#include "Source/redemption/Redeem/MTRedeemFieldStyle.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UILabelStyle.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

void MTRedeemFieldStyle::focus(ui::Label& placeholder, ui::View& line, const ui::View& field,
                               double& placeholderBottom, double fieldHeight, double lift) {
  placeholderBottom = fieldHeight + lift;
  UILabelStyle::applySmallButtonStyle(placeholder);
  move(placeholder, line, field, placeholderBottom, UIColorMerchant::MTKolvaneGreenColor());
}

void MTRedeemFieldStyle::rest(ui::Label& placeholder, ui::View& line, const ui::View& field,
                              double& placeholderBottom) {
  placeholderBottom = 0;
  UILabelStyle::applyPlaceholderStyle(placeholder);
  move(placeholder, line, field, placeholderBottom, UIColorMerchant::MTLightGrayColor());
}

void MTRedeemFieldStyle::move(ui::Label& placeholder, ui::View& line, const ui::View& field, double placeholderBottom,
                              const ui::Color& lineColour) {
  // Strong references keep both views alive until the animation block has run.
  auto label = placeholder.sharedAs<ui::Label>();
  auto lineView = line.sharedAs<ui::View>();
  // A field not laid out yet has no height, so the label stays where it is; the stored distance
  // places it at the next layout.
  const bool placed = field.frame().height() > 0;
  const ui::Rect target = placed ? placeholderFrame(field.frame(), placeholderBottom) : placeholder.frame();
  // Only the placeholder and the line move: a layout pass inside the animation would animate
  // every frame it sets.
  ui::View::animate(kAnimationDuration, [label, lineView, target, lineColour] {
    if (label) label->setFrame(target);
    if (lineView) lineView->setBackgroundColor(lineColour);
  });
}

void MTRedeemFieldStyle::error(ui::Label& placeholder, ui::View& line) {
  auto label = placeholder.sharedAs<ui::Label>();
  auto lineView = line.sharedAs<ui::View>();
  ui::View::animate(kAnimationDuration, [label, lineView] {
    if (label) label->setTextColor(UIColorMerchant::MTOrangeColor());
    if (lineView) lineView->setBackgroundColor(UIColorMerchant::MTOrangeColor());
  });
}

ui::Rect MTRedeemFieldStyle::placeholderFrame(const ui::Rect& field, double placeholderBottom) {
  // For a field from y 110 to 160, rest gives a bottom of 160 - (50 - 24) / 2 = 147, and a focused
  // distance of 50 + 17 = 67 gives 93.
  const double bottom =
      placeholderBottom <= 0 ? field.maxY() - (field.height() - kPlaceholderHeight) / 2 : field.maxY() - placeholderBottom;
  return {field.minX(), bottom - kPlaceholderHeight, field.width(), kPlaceholderHeight};
}
