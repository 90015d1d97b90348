/*
 * Draws an outlined button whose look follows its state. customize() sets the font once and ends
 * in the enabled look; later setEnabled() and setHighlighted() let the base record the state, then
 * pick a style. Title colours are kept per control state, but background and border are not, so
 * each style method sets both again.
 */
#include "Source/uikit/MTSecondaryButton.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIImageColor.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Label.h"

namespace {
using C = UIColorMerchant;
using F = UIFontRedemption1;

// The width must be set along with the colour because highlightedStyle() leaves it at 0.
void border(ui::Button& b, double width, const ui::Color& color) {
  b.layer()->setBorderWidth(width);
  b.layer()->setBorderColor(color);
}
}  // namespace

void MTSecondaryButton::customize() {
  KVButton::customize();
  titleLabel()->setFont(F::MTRegularFontWithSize(24));
  setTitleShadowColor(ui::Color::clear(), ui::ControlState::Normal);
  enabledStyle();
}

void MTSecondaryButton::enabledStyle() {
  setBackgroundColor(ui::Color::white());
  setTitleColor(C::MTMediumGrayColor(), ui::ControlState::Normal);
  border(*this, 1.0, C::MTLightGrayColor());
}

void MTSecondaryButton::disabledStyle() {
  setBackgroundColor(ui::Color::white());
  setTitleColor(C::MTMediumGrayColor().withAlpha(0.3), ui::ControlState::Disabled);
  border(*this, 1.0, C::MTLightGrayColor().withAlpha(0.3));
}

void MTSecondaryButton::highlightedStyle() {
  setBackgroundColor(C::MTDarkGrayColor());
  setTitleColor(ui::Color::white(), ui::ControlState::Highlighted);
  // Hides the outline; enabledStyle() brings it back on release.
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
