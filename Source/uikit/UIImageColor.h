#pragma once

#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

// Images made from a colour.
class UIImageColor {
 public:
  // A 1 × 1 point image, scale 1, filled with the colour.
  static std::shared_ptr<ui::Image> imageWithColor(const ui::Color& color);
  // A copy of the image whose shape (its alpha) is filled with the colour.
  static std::shared_ptr<ui::Image> imageWithColor(const ui::Image& image, const ui::Color& color);
};
