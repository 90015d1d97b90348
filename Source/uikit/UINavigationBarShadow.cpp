/*
 * Paints small bitmaps with cairo that serve as shadows and backgrounds of bars. The shadows are
 * gradients of translucent grey levels that go through one shared gradient helper, and they are
 * drawn at scale 1. The backgrounds are drawn at the screen's scale, because they carry separator
 * lines one physical pixel thick. No state is kept between calls, so a caller that needs an image
 * repeatedly should hold on to it.
 */
#include "Source/uikit/UINavigationBarShadow.h"

#include <cairo.h>

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Application.h"
#include "platform/ui/GraphicsContext.h"

namespace {

double deviceScale() { return ui::Application::shared().screenScale(); }

// A linear gradient of white levels with alphas from (x0, y0) to (x1, y1) over the rectangle.
void fillGradient(cairo_t* cr, const ui::Rect& r, double x0, double y0, double x1, double y1, double w0, double a0,
                  double w1, double a1) {
  // The pattern created here is owned by this function. cairo_set_source takes its own reference,
  // so the destroy at the end releases only ours; without it each call would leak a pattern.
  cairo_pattern_t* pattern = cairo_pattern_create_linear(x0, y0, x1, y1);
  cairo_pattern_add_color_stop_rgba(pattern, 0, w0, w0, w0, a0);
  cairo_pattern_add_color_stop_rgba(pattern, 1, w1, w1, w1, a1);
  cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

void drawMenuShadow(cairo_t* cr, double x, double height) {
  // Both ends of the gradient have the same y, so the shade changes only from left to right: white
  // at alpha 0.13 at x, grey 0.6 at alpha 0.23 at x + 5.
  fillGradient(cr, {x, 0, 5, height}, x, 0, x + 5, 0, 1.0, 0.13, 0.6, 0.23);
}

}  // namespace

std::shared_ptr<ui::Image> UINavigationBarShadow::MTNavigationBarDropShadow() {
  return ui::Image::draw({1, 5}, false, 1, [](cairo_t* cr) {
    // The gradient runs vertically, with the darker end at the top edge, and fades downwards.
    fillGradient(cr, {0, 0, 1, 5}, 0, 0, 0, 5, 0.6, 0.23, 1.0, 0.13);
  });
}

std::shared_ptr<ui::Image> UINavigationBarShadow::MTNavigationBarBackgroundImage() {
  return [] {
    const double pixel = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
    auto drawn = ui::Image::draw({1, 3}, false, deviceScale(), [pixel](cairo_t* cr) {
      ui::GraphicsContext context(cr);
      context.fillRect({0, 0, 1, 3}, ui::Color::white());
      // Keeps the line inside the image's bottom edge: at scale 2 the pixel is 0.5, so it covers y
      // 2.5 to 3.
      context.fillRect({0, 3 - pixel, 1, pixel}, UIColorMerchant::MTLightGrayColor());
    });
    return drawn->resizable({1, 0, 0, 0});
  }();
}

std::shared_ptr<ui::Image> UINavigationBarShadow::MTMenuNavigationBarDropShadowWithHeight(double height) {
  return ui::Image::draw({5, height}, false, 1, [height](cairo_t* cr) { drawMenuShadow(cr, 0, height); });
}

std::shared_ptr<ui::Image> UINavigationBarShadow::MTMenuNavigationBarBackgroundImage() {
  return [] {
    const double pixel = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
    auto drawn = ui::Image::draw({8, 66}, false, deviceScale(), [pixel](cairo_t* cr) {
      ui::GraphicsContext context(cr);
      context.fillRect({0, 0, 8, 66}, ui::Color::white());
      context.fillRect({7 + pixel, 0, pixel, 66}, UIColorMerchant::MTLightGrayColor());
      drawMenuShadow(cr, 3, 66);
    });
    return drawn->resizable({0, 2, 0, 0});
  }();
}

std::shared_ptr<ui::Image> UINavigationBarShadow::MTMenuNavigationBarImage() {
  return [] {
    const double pixel = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
    auto logo = ui::Image::named("logo_kolvane_merchant");
    return ui::Image::draw({270, 66}, false, deviceScale(), [pixel, logo](cairo_t* cr) {
      ui::GraphicsContext context(cr);
      context.fillRect({0, 0, 270, 66}, ui::Color::white());
      // A logo that could not be loaded is skipped and the rest of the bar is still drawn.
      // Dividing both sides by 1.5 keeps the proportions: 150 by 30 becomes 100 by 20.
      if (logo) context.drawImage(*logo, {16, 32, logo->size().width / 1.5, logo->size().height / 1.5});
      drawMenuShadow(cr, 215, 66);
      // Drawn after the shadow, which spans x 215 to 220, so the line stays on top of it. At scale
      // 2 it covers 219.5 to 220.
      context.fillRect({220 - pixel, 0, pixel, 66}, UIColorMerchant::MTLightGrayColor());
    });
  }();
}
