/*
 * Lets a long title shrink to half its size.
 */
#include "Source/uikit/KVButton.h"

#include "platform/ui/Label.h"

void KVButton::customize() {
  titleLabel()->setAdjustsFontSizeToFitWidth(true);
  titleLabel()->setMinimumScaleFactor(0.5);
}
