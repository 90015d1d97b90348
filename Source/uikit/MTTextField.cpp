/*
 * Styles a text field by letting the base style run first and then replacing its font and text
 * colour.
 */
#include "Source/uikit/MTTextField.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace {

using C = UIColorMerchant;
using F = UIFontRedemption1;

}  // namespace

void MTTextField::defaultStyle() {
  KVTextField::defaultStyle();
  setFont(F::MTLightFontWithSize(18));
  setTextColor(ui::Color::darkGray());
}

void MTTextField::focusedStyle() {
  // Starting from the default look leaves only the border colour to mark focus.
  defaultStyle();
  layer()->setBorderColor(C::MTKolvaneGreenColor());
}
