#pragma once

#include <memory>

#include "platform/ui/TextField.h"

// The base of the application's text fields. The field never changes its look by itself:
// screens call defaultStyle, focusedStyle and errorStyle as their fields' state changes.
class KVTextField : public ui::TextField {
 public:
  using ui::TextField::TextField;

  template <typename T = KVTextField>
  static std::shared_ptr<T> create(const ui::Rect& frame = {}) {
    auto f = std::make_shared<T>(frame);
    f->customize();
    return f;
  }
  virtual void awakeFromNib() { customize(); }
  virtual void customize() { defaultStyle(); }
  // Spacers, a one-pixel light-grey border, the regular face at 16 in medium grey; a clear
  // button while editing unless the field is secure.
  virtual void defaultStyle();
  // defaultStyle, then a green border.
  virtual void focusedStyle();
  // defaultStyle, then orange border and text.
  virtual void errorStyle();
};
