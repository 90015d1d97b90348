/*
 * Declares a KVTextField whose default style has no clear button.
 */
#pragma once

#include "Source/uikit/KVTextField.h"

class KVPasswordTextField : public KVTextField {
 public:
  using KVTextField::KVTextField;
  void defaultStyle() override;
};
