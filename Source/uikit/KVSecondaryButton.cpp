/*
 * Styles an outlined button on a white fill, with a full look for the enabled state and a faded
 * one for the disabled state. Setup starts with the enabled look once KVButton has done its part,
 * and each change of the enabled state applies the matching look afterwards.
 */
#include "Source/uikit/KVSecondaryButton.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIImageColor.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Label.h"

namespace {
using C = UIColorMerchant;
using F = UIFontRedemption1;

void setBorder(ui::Button& b, double width, const ui::Color& color) {
  b.layer()->setBorderWidth(width);
  b.layer()->setBorderColor(color);
}
}  // namespace

void KVSecondaryButton::customize() {
  KVButton::customize();
  enabledStyle();
}

void KVSecondaryButton::enabledStyle() {
  // Border and background have no per-state value, so both style methods must set them; otherwise
  // a button enabled again would keep the faded outline.
  setBorder(*this, UIViewExtensions::onePixelScreenScaleBasedLineWidth(), C::MTKolvaneGreenColor());
  titleLabel()->setFont(F::MTLightFontWithSize(17));
  // The green setBorder marks the button; a light green title is too faint on white to read.
  setTitleColor(C::MTDarkGrayColor(), ui::ControlState::Normal);
  setTitleShadowColor(ui::Color::clear(), ui::ControlState::Normal);
  setBackgroundColor(ui::Color::white());
}

void KVSecondaryButton::disabledStyle() {
  setBorder(*this, UIViewExtensions::onePixelScreenScaleBasedLineWidth(), C::MTKolvaneGreenColor().withAlpha(0.5));
  titleLabel()->setFont(F::MTLightFontWithSize(17));
  // Stored for the Disabled state only, so the dark gray title of the Normal state is kept for
  // when the button is enabled again.
  setTitleColor(C::MTKolvaneGreenColor().withAlpha(0.5), ui::ControlState::Disabled);
  setTitleShadowColor(ui::Color::clear(), ui::ControlState::Disabled);
  setBackgroundColor(ui::Color::white().withAlpha(0.5));
}

void KVSecondaryButton::setEnabled(bool enabled) {
  KVButton::setEnabled(enabled);
  enabled ? enabledStyle() : disabledStyle();
}
