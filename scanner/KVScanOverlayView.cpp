#include "scanner/KVScanOverlayView.h"

#include <cairo.h>

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/GraphicsContext.h"

ui::Rect KVScanOverlayView::clearSquare(ui::Size size) {
  const double w = size.width, h = size.height;
  const bool pad = ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Pad;
  const double side = std::max(0.0, pad ? std::min(w - 100, h - 100) : w - 20);
  return ui::Rect(w / 2 - side / 2, h / 2 - side / 2, side, side);
}

void KVScanOverlayView::draw(ui::GraphicsContext& context, const ui::Rect&) {
  const ui::Rect all = bounds();
  const double w = all.size.width, h = all.size.height;
  cairo_t* cr = context.cairo();
  // The view's own drawing goes into a group first, so that clearing the square makes this
  // view transparent there instead of erasing the picture under it.
  cairo_save(cr);
  cairo_push_group(cr);
  context.fillRect(all, ui::Color::black().withAlpha(0.2));
  const ui::Rect square = clearSquare(all.size);
  cairo_save(cr);
  cairo_rectangle(cr, all.origin.x, all.origin.y, w, h);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_rectangle(cr, square.origin.x, square.origin.y, square.size.width, square.size.height);
  cairo_fill(cr);
  cairo_restore(cr);
  context.fillRect(ui::Rect(0, h / 2, w, 3), ui::Color::rgba(1, 0, 0, 0.5));
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
  cairo_restore(cr);
}
