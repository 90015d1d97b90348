/*
 * Takes on the KVTextField style and then switches the clear button off, in that order so the base
 * style cannot override it.
 */
#include "Source/uikit/KVPasswordTextField.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace {

using C = UIColorMerchant;
using F = UIFontRedemption1;

}  // namespace

void KVPasswordTextField::defaultStyle() {
  KVTextField::defaultStyle();
  setClearButtonMode(ui::TextFieldViewMode::Never);
}
