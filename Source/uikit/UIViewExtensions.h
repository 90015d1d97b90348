#pragma once

#include "platform/ui/View.h"

// Frame accessors and the width of one physical pixel.
class UIViewExtensions {
 public:
  static double left(const ui::View& v) { return v.frame().x(); }
  static double top(const ui::View& v) { return v.frame().y(); }
  static double width(const ui::View& v) { return v.frame().width(); }
  static double height(const ui::View& v) { return v.frame().height(); }
  static double right(const ui::View& v) { return v.frame().x() + v.frame().width(); }
  static double bottom(const ui::View& v) { return v.frame().y() + v.frame().height(); }
  static void setLeft(ui::View& v, double x);
  static void setTop(ui::View& v, double y);
  static void setWidth(ui::View& v, double w);
  static void setHeight(ui::View& v, double h);
  // Moves the view right by the value (it does not place the right edge at the value).
  static void setRight(ui::View& v, double dx);
  // Moves the view down by the value (it does not place the bottom edge at the value).
  static void setBottom(ui::View& v, double dy);
  // 1 over the main screen's scale; 1 when the scale is not positive.
  static double onePixelScreenScaleBasedLineWidth();
};
