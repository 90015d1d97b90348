#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TextLayout.h"

namespace ui {

class Image;
class View;

// Draws a view tree into pixels with Cairo: backgrounds, corner radii, borders, shadows,
// masks, images, text and custom drawing, subviews in order (by layer z position).
class Renderer {
 public:
  struct Report {
    std::vector<TextLayout::DrawnRun> texts;  // in the rendered view's coordinates
    // The first text run drawn with exactly this text, if any.
    const TextLayout::DrawnRun* findText(const std::string& text) const;
  };
  // Lays the view out and renders it at the scale (the screen's when 0).
  static std::shared_ptr<Image> render(View& view, double scale = 0, Report* report = nullptr);
  static bool renderToPNG(View& view, const std::string& path, double scale = 0, Report* report = nullptr);
};

}  // namespace ui
