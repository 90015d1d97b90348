/*
 * Declares an outlined button that switches looks together with its enabled state.
 */
#pragma once

#include "Source/uikit/KVButton.h"

// Green outline on white.
class KVSecondaryButton : public KVButton {
 public:
  using KVButton::KVButton;
  void customize() override;
  void enabledStyle() override;
  void disabledStyle() override;
  void setEnabled(bool enabled) override;
};
