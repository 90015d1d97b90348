/*
 * Declares a button that restyles itself by overriding its base's style methods and its setters
 * for enabled and highlighted.
 */
#pragma once

#include "Source/uikit/KVButton.h"

// Large filled button; darker green while pressed.
class MTPrimaryButton : public KVButton {
 public:
  using KVButton::KVButton;
  void customize() override;
  void enabledStyle() override;
  void disabledStyle() override;
  void highlightedStyle() override;
  void setEnabled(bool enabled) override;
  void setHighlighted(bool highlighted) override;
};
