/*
 * Declares a button that changes its whole look together with its enabled state.
 */
#pragma once

#include "Source/uikit/KVButton.h"

// Brand-green filled button.
class KVPrimaryButton : public KVButton {
 public:
  using KVButton::KVButton;
  void customize() override;
  void enabledStyle() override;
  void disabledStyle() override;
  void setEnabled(bool enabled) override;
};
