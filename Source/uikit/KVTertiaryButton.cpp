/*
 * Styles a bordered button that turns from green on white to white on green while pressed.
 * Everything is set once, after the KVButton setup, and the per-state values leave the switching
 * to the button itself.
 */
#include "Source/uikit/KVTertiaryButton.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIImageColor.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Label.h"

namespace {
using C = UIColorMerchant;
using F = UIFontRedemption1;

void setTertiaryBorder(ui::Button& b, double width, const ui::Color& color) {
  b.layer()->setBorderWidth(width);
  b.layer()->setBorderColor(color);
}
}  // namespace

void KVTertiaryButton::customize() {
  KVButton::customize();
  setTertiaryBorder(*this, 1.0, C::MTButtonBorderGrayColor());
  titleLabel()->setFont(F::MTRegularFontWithSize(18));
  setTitleShadowColor(ui::Color::clear(), ui::ControlState::Normal);
  setTitleColor(C::MTGreenColor(), ui::ControlState::Normal);
  setTitleColor(ui::Color::white(), ui::ControlState::Highlighted);
  // A plain background colour has no per-state form, so solid-colour images are used; being
  // resizable, they can fill a button of whatever size.
  setBackgroundImage(UIImageColor::imageWithColor(ui::Color::white())->resizable({}), ui::ControlState::Normal);
  setBackgroundImage(UIImageColor::imageWithColor(C::MTGreenColor())->resizable({}), ui::ControlState::Highlighted);
}
