/*
 * Gives labels their standard looks, each a combination of face, size, colour and alignment passed
 * to one helper. Font and colour are set every time, so a label can change from one style to
 * another without leftovers of these two; alignment is replaced only by the styles that name one.
 */
#include "Source/uikit/UILabelStyle.h"

#include <optional>

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"

namespace {

using Align = std::optional<ui::TextAlignment>;
constexpr Align kLeft = ui::TextAlignment::Left;
constexpr Align kCenter = ui::TextAlignment::Center;
// For looks that fit wherever the label stands: a label centred by applySubtitleStyle() stays
// centred after applyErrorStyle().
constexpr Align kUnchanged = std::nullopt;

void apply(ui::Label& label, const std::optional<ui::Font>& font, const ui::Color& color, Align align) {
  // The font may be empty when its face can't be loaded; it is passed on as it is.
  label.setFont(font);
  label.setTextColor(color);
  if (align) label.setTextAlignment(*align);
}

}  // namespace

using F = UIFontRedemption1;
using C = UIColorMerchant;

void UILabelStyle::applyDefaultStyle(ui::Label& l) { apply(l, F::MTLightFontWithSize(18), C::MTDarkGrayColor(), kLeft); }
void UILabelStyle::applyDefaultItalicStyle(ui::Label& l) {
  apply(l, F::MTLightItalicFontWithSize(18), C::MTDarkGrayColor(), kLeft);
}
void UILabelStyle::applyHeaderStyle(ui::Label& l) { apply(l, F::MTSemiBoldFontWithSize(16), C::MTDarkGrayColor(), kLeft); }
void UILabelStyle::applySubtitleStyle(ui::Label& l) { apply(l, F::MTLightFontWithSize(18), C::MTDarkGrayColor(), kCenter); }
void UILabelStyle::applySmallButtonStyle(ui::Label& l) {
  apply(l, F::MTLightFontWithSize(14), C::MTKolvaneGreenColor(), kUnchanged);
}
void UILabelStyle::applySmallButtonBoldStyle(ui::Label& l) {
  apply(l, F::MTBoldFontWithSize(14), C::MTKolvaneGreenColor(), kUnchanged);
}
void UILabelStyle::applyMenuOptionStyle(ui::Label& l) { apply(l, F::MTLightFontWithSize(18), C::MTMediumGrayColor(), kLeft); }
// Differs from the plain menu option in face and colour but not in size or alignment, so switching
// between the two marks the active entry.
void UILabelStyle::applyMenuActiveOptionStyle(ui::Label& l) {
  apply(l, F::MTRegularFontWithSize(18), C::MTDarkGrayColor(), kLeft);
}
void UILabelStyle::applyPlaceholderStyle(ui::Label& l) { apply(l, F::MTLightFontWithSize(18), C::MTLightGrayColor(), kLeft); }
void UILabelStyle::applySuccessStyle(ui::Label& l) {
  apply(l, F::MTRegularFontWithSize(18), C::MTKolvaneGreenColor(), kUnchanged);
}
void UILabelStyle::applyErrorStyle(ui::Label& l) { apply(l, F::MTLightFontWithSize(18), C::MTRedColor(), kUnchanged); }
void UILabelStyle::applyRegular15MediumGrayLeftAlign(ui::Label& l) {
  apply(l, F::MTRegularFontWithSize(15), C::MTMediumGrayColor(), kLeft);
}
