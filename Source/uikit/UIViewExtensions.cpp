/*
 * Moves or resizes a view by reading its frame, changing one component and writing the whole
 * rectangle back, so the other three components keep their values.
 */
#include "Source/uikit/UIViewExtensions.h"

#include "platform/ui/Application.h"

void UIViewExtensions::setLeft(ui::View& v, double x) {
  ui::Rect f = v.frame();
  f.origin.x = x;
  v.setFrame(f);
}

void UIViewExtensions::setTop(ui::View& v, double y) {
  ui::Rect f = v.frame();
  f.origin.y = y;
  v.setFrame(f);
}

void UIViewExtensions::setWidth(ui::View& v, double w) {
  ui::Rect f = v.frame();
  f.size.width = w;
  v.setFrame(f);
}

void UIViewExtensions::setHeight(ui::View& v, double h) {
  ui::Rect f = v.frame();
  f.size.height = h;
  v.setFrame(f);
}

void UIViewExtensions::setRight(ui::View& v, double dx) {
  ui::Rect f = v.frame();
  // Adds to the origin and leaves the width: x 10, width 50 and dx 5 give x 15 and a right edge of
  // 65.
  f.origin.x += dx;
  v.setFrame(f);
}

void UIViewExtensions::setBottom(ui::View& v, double dy) {
  ui::Rect f = v.frame();
  f.origin.y += dy;
  v.setFrame(f);
}

double UIViewExtensions::onePixelScreenScaleBasedLineWidth() {
  const double scale = ui::Application::shared().screenScale();
  // The check keeps a zero scale from dividing; a scale of 2 gives 0.5.
  return scale > 0 ? 1.0 / scale : 1.0;
}
