#pragma once

#include <memory>

#include "platform/ui/Button.h"

// The base of the application's buttons: a button that carries its look. Made in code with
// create() or by a scene with awakeFromNib(); both call customize() once.
class KVButton : public ui::Button {
 public:
  explicit KVButton(const ui::Rect& frame = {}) : ui::Button(frame, ui::ButtonType::Custom) {}

  template <typename T = KVButton>
  static std::shared_ptr<T> create(const ui::Rect& frame = {}) {
    auto b = std::make_shared<T>(frame);
    b->customize();
    return b;
  }
  virtual void awakeFromNib() { customize(); }
  // The title shrinks to fit the width, down to half its size.
  virtual void customize();
  virtual void enabledStyle() {}
  virtual void disabledStyle() {}
  virtual void highlightedStyle() {}
};
