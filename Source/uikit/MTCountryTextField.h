#pragma once

#include "Source/uikit/MTTextField.h"

// The tablet's country chooser: caret right while idle, down (and a green border) when focused.
class MTCountryTextField : public MTTextField {
 public:
  using MTTextField::MTTextField;
  void defaultStyle() override;
  void focusedStyle() override;
};
