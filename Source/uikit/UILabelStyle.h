/*
 * Each function restyles a label that the caller already owns, passed by mutable reference, and
 * returns nothing; there are no instances and no state declared here, so a label can be given
 * another look later by a further call.
 */
#pragma once

#include "platform/ui/Label.h"

// The named label looks: face, size, colour and (for most) alignment.
class UILabelStyle {
 public:
  static void applyDefaultStyle(ui::Label& label);
  static void applyDefaultItalicStyle(ui::Label& label);
  static void applyHeaderStyle(ui::Label& label);
  static void applySubtitleStyle(ui::Label& label);
  static void applySmallButtonStyle(ui::Label& label);
  static void applySmallButtonBoldStyle(ui::Label& label);
  static void applyMenuOptionStyle(ui::Label& label);
  static void applyMenuActiveOptionStyle(ui::Label& label);
  static void applyPlaceholderStyle(ui::Label& label);
  static void applySuccessStyle(ui::Label& label);
  static void applyErrorStyle(ui::Label& label);
  static void applyRegular15MediumGrayLeftAlign(ui::Label& label);
};
