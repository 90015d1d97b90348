#include "Source/uikit/KVSecondaryButton.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIImageColor.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Label.h"

namespace {
using C = UIColorMerchant;
using F = UIFontRedemption1;
constexpr unsigned kNormal = ui::ControlState::Normal;
constexpr unsigned kDisabled = ui::ControlState::Disabled;
constexpr unsigned kHighlighted = ui::ControlState::Highlighted;

void border(ui::Button& b, double width, const ui::Color& color) {
  b.layer()->setBorderWidth(width);
  b.layer()->setBorderColor(color);
}
}  // namespace

void KVSecondaryButton::customize() {
  KVButton::customize();
  enabledStyle();
}

void KVSecondaryButton::enabledStyle() {
  border(*this, UIViewExtensions::onePixelScreenScaleBasedLineWidth(), C::MTKolvaneGreenColor());
  titleLabel()->setFont(F::MTLightFontWithSize(17));
  // The green border marks the button; a light green title is too faint on white to read.
  setTitleColor(C::MTDarkGrayColor(), kNormal);
  setTitleShadowColor(ui::Color::clear(), kNormal);
  setBackgroundColor(ui::Color::white());
}

void KVSecondaryButton::disabledStyle() {
  border(*this, UIViewExtensions::onePixelScreenScaleBasedLineWidth(), C::MTKolvaneGreenColor().withAlpha(0.5));
  titleLabel()->setFont(F::MTLightFontWithSize(17));
  setTitleColor(C::MTKolvaneGreenColor().withAlpha(0.5), kDisabled);
  setTitleShadowColor(ui::Color::clear(), kDisabled);
  setBackgroundColor(ui::Color::white().withAlpha(0.5));
}

void KVSecondaryButton::setEnabled(bool enabled) {
  KVButton::setEnabled(enabled);
  enabled ? enabledStyle() : disabledStyle();
}
