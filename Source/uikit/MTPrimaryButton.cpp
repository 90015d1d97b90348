/*
 * Shows the button's state through its background color alone: green when enabled, the same green
 * at 0.3 alpha when disabled, and a darker green while pressed. Each state setter lets the base
 * class act first and then repaints, so the color set here is the one that stays.
 */
#include "Source/uikit/MTPrimaryButton.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIImageColor.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Label.h"

namespace {
using C = UIColorMerchant;
using F = UIFontRedemption1;

}  // namespace

void MTPrimaryButton::customize() {
  // The base styling runs first so that the font and colors below override it.
  KVButton::customize();
  setBackgroundColor(ui::Color::clear());
  titleLabel()->setFont(F::MTRegularFontWithSize(24));
  setTitleColor(ui::Color::white(), ui::ControlState::Normal);
  setTitleShadowColor(ui::Color::clear(), ui::ControlState::Normal);
  enabledStyle();
}

void MTPrimaryButton::enabledStyle() { setBackgroundColor(C::MTKolvaneGreenColor()); }
void MTPrimaryButton::disabledStyle() { setBackgroundColor(C::MTKolvaneGreenColor().withAlpha(0.3)); }
void MTPrimaryButton::highlightedStyle() { setBackgroundColor(C::MTDarkGreenColor()); }

void MTPrimaryButton::setEnabled(bool enabled) {
  KVButton::setEnabled(enabled);
  enabled ? enabledStyle() : disabledStyle();
}

void MTPrimaryButton::setHighlighted(bool highlighted) {
  KVButton::setHighlighted(highlighted);
  highlighted ? highlightedStyle() : enabledStyle();
}
