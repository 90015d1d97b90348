#pragma once

#include "Source/uikit/KVButton.h"

// Large outlined button; dark grey with a white title while pressed.
class MTSecondaryButton : public KVButton {
 public:
  using KVButton::KVButton;
  void customize() override;
  void enabledStyle() override;
  void disabledStyle() override;
  void highlightedStyle() override;
  void setEnabled(bool enabled) override;
  void setHighlighted(bool highlighted) override;
};
