#pragma once

#include "Source/uikit/KVButton.h"

// Grey outline; fills green while pressed.
class KVTertiaryButton : public KVButton {
 public:
  using KVButton::KVButton;
  void customize() override;
};
