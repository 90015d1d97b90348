/*
 * Switches a text field between its default, focused and error looks. The latter two first run the
 * default style in full and then override colours, so a field can go from one look to another with
 * nothing left over.
 */
#include "Source/uikit/KVTextField.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"

namespace {

using C = UIColorMerchant;
using F = UIFontRedemption1;

std::shared_ptr<ui::View> spacer() {
  auto v = std::make_shared<ui::View>(ui::Rect(0, 0, 10, 40));
  v->setBackgroundColor(ui::Color::clear());
  v->setOpaque(false);
  return v;
}

}  // namespace

void KVTextField::defaultStyle() {
  const bool secure = isSecureTextEntry();
  setLeftView(spacer());
  setLeftViewMode(ui::TextFieldViewMode::Always);
  setRightView(spacer());
  // UnlessEditing frees the right edge for the clear button, which shows while editing; a secure
  // field has no clear button, so its spacer can stay.
  setRightViewMode(secure ? ui::TextFieldViewMode::Always : ui::TextFieldViewMode::UnlessEditing);
  layer()->setBorderWidth(UIViewExtensions::onePixelScreenScaleBasedLineWidth());
  layer()->setBorderColor(C::MTLightGrayColor());
  setFont(F::MTRegularFontWithSize(16));
  setTextColor(C::MTMediumGrayColor());
  setClearButtonMode(secure ? ui::TextFieldViewMode::Never : ui::TextFieldViewMode::WhileEditing);
}

void KVTextField::focusedStyle() {
  defaultStyle();
  layer()->setBorderColor(C::MTGreenColor());
}

void KVTextField::errorStyle() {
  defaultStyle();
  layer()->setBorderColor(C::MTOrangeColor());
  setTextColor(C::MTOrangeColor());
}
