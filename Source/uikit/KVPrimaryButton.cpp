/*
 * Gives a filled button one look for the enabled state and a half-transparent one for the disabled
 * state. Setup runs the KVButton part first and starts with the enabled look.
 */
#include "Source/uikit/KVPrimaryButton.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIImageColor.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Label.h"

namespace {
using C = UIColorMerchant;
using F = UIFontRedemption1;

}  // namespace

void KVPrimaryButton::customize() {
  KVButton::customize();
  enabledStyle();
}

void KVPrimaryButton::enabledStyle() {
  setBackgroundColor(C::MTKolvaneGreenColor());
  titleLabel()->setFont(F::MTLightFontWithSize(17));
  setTitleColor(ui::Color::white(), ui::ControlState::Normal);
  setTitleShadowColor(ui::Color::clear(), ui::ControlState::Normal);
}

void KVPrimaryButton::disabledStyle() {
  setBackgroundColor(C::MTKolvaneGreenColor().withAlpha(0.5));
  titleLabel()->setFont(F::MTLightFontWithSize(17));
  setTitleColor(ui::Color::white().withAlpha(0.5), ui::ControlState::Disabled);
  setTitleShadowColor(ui::Color::clear(), ui::ControlState::Disabled);
}

void KVPrimaryButton::setEnabled(bool enabled) {
  KVButton::setEnabled(enabled);
  // Title colours are stored per control state, but the background and font are not, so the whole
  // look is applied again on each change, after the base class has taken the new state.
  enabled ? enabledStyle() : disabledStyle();
}
