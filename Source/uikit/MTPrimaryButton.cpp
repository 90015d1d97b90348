#include "Source/uikit/MTPrimaryButton.h"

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

void MTPrimaryButton::customize() {
  KVButton::customize();
  setBackgroundColor(ui::Color::clear());
  titleLabel()->setFont(F::MTRegularFontWithSize(24));
  setTitleColor(ui::Color::white(), kNormal);
  setTitleShadowColor(ui::Color::clear(), kNormal);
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
