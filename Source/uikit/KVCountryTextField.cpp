/*
 * Adds an always visible caret once the base style has been applied.
 */
#include "Source/uikit/KVCountryTextField.h"

#include "Source/uikit/KVFieldAccessory.h"

void KVCountryTextField::defaultStyle() {
  KVTextField::defaultStyle();
  setRightView(KVFieldAccessoryImage({40, 16}, {16, 0, 10, 16}, "Caret_Arrow"));
  setRightViewMode(ui::TextFieldViewMode::Always);
}
