#pragma once

#include "Source/uikit/KVTextField.h"

// A country chooser: a caret pointing right.
class KVCountryTextField : public KVTextField {
 public:
  using KVTextField::KVTextField;
  void defaultStyle() override;
};
