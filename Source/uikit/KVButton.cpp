#include "Source/uikit/KVButton.h"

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

void KVButton::customize() {
  titleLabel()->setAdjustsFontSizeToFitWidth(true);
  titleLabel()->setMinimumScaleFactor(0.5);
}

// --- KVPrimaryButton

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

// --- KVSecondaryButton

void KVSecondaryButton::customize() {
  KVButton::customize();
  enabledStyle();
}

void KVSecondaryButton::enabledStyle() {
  border(*this, UIViewExtensions::onePixelScreenScaleBasedLineWidth(), C::MTKolvaneGreenColor());
  titleLabel()->setFont(F::MTLightFontWithSize(17));
  setTitleColor(C::MTGreenColor(), kNormal);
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

// --- KVTertiaryButton

void KVTertiaryButton::customize() {
  KVButton::customize();
  border(*this, 1.0, C::MTButtonBorderGrayColor());
  titleLabel()->setFont(F::MTRegularFontWithSize(18));
  setTitleShadowColor(ui::Color::clear(), kNormal);
  setTitleColor(C::MTGreenColor(), kNormal);
  setTitleColor(ui::Color::white(), kHighlighted);
  setBackgroundImage(UIImageColor::imageWithColor(ui::Color::white())->resizable({}), kNormal);
  setBackgroundImage(UIImageColor::imageWithColor(C::MTGreenColor())->resizable({}), kHighlighted);
}

// --- MTPrimaryButton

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

// --- MTSecondaryButton

void MTSecondaryButton::customize() {
  KVButton::customize();
  titleLabel()->setFont(F::MTRegularFontWithSize(24));
  setTitleShadowColor(ui::Color::clear(), kNormal);
  enabledStyle();
}

void MTSecondaryButton::enabledStyle() {
  setBackgroundColor(ui::Color::white());
  setTitleColor(C::MTMediumGrayColor(), kNormal);
  border(*this, 1.0, C::MTLightGrayColor());
}

void MTSecondaryButton::disabledStyle() {
  setBackgroundColor(ui::Color::white());
  setTitleColor(C::MTMediumGrayColor().withAlpha(0.3), kDisabled);
  border(*this, 1.0, C::MTLightGrayColor().withAlpha(0.3));
}

void MTSecondaryButton::highlightedStyle() {
  setBackgroundColor(C::MTDarkGrayColor());
  setTitleColor(ui::Color::white(), kHighlighted);
  layer()->setBorderWidth(0);
}

void MTSecondaryButton::setEnabled(bool enabled) {
  KVButton::setEnabled(enabled);
  enabled ? enabledStyle() : disabledStyle();
}

void MTSecondaryButton::setHighlighted(bool highlighted) {
  KVButton::setHighlighted(highlighted);
  highlighted ? highlightedStyle() : enabledStyle();
}
