#include "Source/uikit/KVPrimaryButton.h"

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

}  // namespace

void KVPrimaryButton::customize() {
  KVButton::customize();
  enabledStyle();
}

void KVPrimaryButton::enabledStyle() {
  setBackgroundColor(C::MTKolvaneGreenColor());
  titleLabel()->setFont(F::MTLightFontWithSize(17));
  setTitleColor(ui::Color::white(), kNormal);
  setTitleShadowColor(ui::Color::clear(), kNormal);
}

void KVPrimaryButton::disabledStyle() {
  setBackgroundColor(C::MTKolvaneGreenColor().withAlpha(0.5));
  titleLabel()->setFont(F::MTLightFontWithSize(17));
  setTitleColor(ui::Color::white().withAlpha(0.5), kDisabled);
  setTitleShadowColor(ui::Color::clear(), kDisabled);
}

void KVPrimaryButton::setEnabled(bool enabled) {
  KVButton::setEnabled(enabled);
  enabled ? enabledStyle() : disabledStyle();
}
