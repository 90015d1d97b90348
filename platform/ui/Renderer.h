#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/DamageTracker.h"
#include "platform/ui/TextLayout.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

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
  // Draws the view again into `target` (a picture of the view at `scale`, as render() makes it),
  // only inside `region`, which is cleared first; what lies outside stays. Views that paint
  // nothing inside the region are skipped. `overlay` draws last (in points), under the same clip.
  static void renderRegion(View& view, cairo_surface_t* target, double scale, const std::vector<PixelRect>& region,
                           const std::function<void(cairo_t*)>& overlay = {});
  // Brings `target`, the picture of the view when the tracker last looked, up to date with
  // the damage the tracker reported since: the move first, then the damaged rectangles.
  static void renderDamage(View& view, cairo_surface_t* target, double scale, const DamageTracker::Damage& damage,
                           const std::function<void(cairo_t*)>& overlay = {});
};

}  // namespace ui
