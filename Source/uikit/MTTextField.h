#pragma once

#include "Source/uikit/KVTextField.h"

// The tablet's field: light face at 18 in the platform's dark grey.
class MTTextField : public KVTextField {
 public:
  using KVTextField::KVTextField;
  void defaultStyle() override;
  void focusedStyle() override;
};
