/*
 * Static setters that restyle a text view passed by reference, without keeping state.
 */
#pragma once

#include "platform/ui/TextView.h"

// The named text-view looks.
class UITextViewStyle {
 public:
  static void applyUserInputMessageStyle(ui::TextView& textView);
  static void applyPopoverTitleStyle(ui::TextView& textView);
};
