#include "Source/uikit/UITextViewStyle.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"

using F = UIFontRedemption1;
using C = UIColorMerchant;

void UITextViewStyle::applyUserInputMessageStyle(ui::TextView& t) {
  t.setFont(F::MTLightFontWithSize(18));
  // What the person types reads as text, not in the grey of a placeholder.
  t.setTextColor(C::MTDarkGrayColor());
}

void UITextViewStyle::applyPopoverTitleStyle(ui::TextView& t) {
  t.setFont(F::MTRegularFontWithSize(18));
  t.setTextColor(C::MTDarkGrayColor());
  t.setTextAlignment(ui::TextAlignment::Center);
}
