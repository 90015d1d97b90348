#pragma once

#include "Source/uikit/KVTextField.h"

// The look of the older flow's voucher code field: wider spacers and a text area that stops 40
// before the right edge, while the placeholder may use the whole width.
class KVSecCodeTextField : public KVTextField {
 public:
  using KVTextField::KVTextField;
  void defaultStyle() override;
  ui::Rect clearButtonRectForBounds(const ui::Rect& bounds) const override;
  ui::Rect textRectForBounds(const ui::Rect& bounds) const override;
  ui::Rect editingRectForBounds(const ui::Rect& bounds) const override;
  ui::Rect placeholderRectForBounds(const ui::Rect& bounds) const override;
};
