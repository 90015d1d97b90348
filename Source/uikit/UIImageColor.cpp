/*
 * Draws images from a colour with cairo, either as a single filled point or in the shape of
 * another image.
 */
#include "Source/uikit/UIImageColor.h"

#include <cairo.h>

std::shared_ptr<ui::Image> UIImageColor::imageWithColor(const ui::Color& color) {
  return ui::Image::draw({1, 1}, false, 1, [&](cairo_t* cr) {
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_paint(cr);
  });
}

std::shared_ptr<ui::Image> UIImageColor::imageWithColor(const ui::Image& image, const ui::Color& color) {
  const ui::Size size = image.size();
  return ui::Image::draw(size, false, image.scale(), [&](cairo_t* cr) {
    // The image's own pixels serve as the mask over its whole rectangle.
    cairo_save(cr);
    // Drawing is in points but the surface is in pixels. At scale 2, an image 20 points wide has
    // 40 pixels, and the factor 0.5 fits them back into 20.
    cairo_scale(cr, 1.0 / image.scale(), 1.0 / image.scale());
    cairo_pattern_t* mask = cairo_pattern_create_for_surface(image.surface());
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_mask(cr, mask);
    // Releases the pattern made above once the mask has been drawn.
    cairo_pattern_destroy(mask);
    cairo_restore(cr);
  });
}
