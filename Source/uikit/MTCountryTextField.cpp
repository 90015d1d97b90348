/*
 * Adds a caret to the base field's idle and focused styles.
 */
#include "Source/uikit/MTCountryTextField.h"

#include "Source/uikit/KVFieldAccessory.h"

void MTCountryTextField::defaultStyle() {
  // The base style goes first, so the caret set afterwards stays even if the base also sets a
  // right view.
  MTTextField::defaultStyle();
  setRightView(KVFieldAccessoryImage({40, 16}, {10, 0, 10, 16}, "ic-tablet-login-caret-right-green"));
  setRightViewMode(ui::TextFieldViewMode::Always);
}

void MTCountryTextField::focusedStyle() {
  MTTextField::focusedStyle();
  setRightView(KVFieldAccessoryImage({40, 10}, {10, 0, 16, 10}, "ic-tablet-login-caret-down-green"));
  setRightViewMode(ui::TextFieldViewMode::Always);
}
