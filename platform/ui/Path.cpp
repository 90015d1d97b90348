/*
 * Records a shape as a list of elements, then replays it into cairo or measures it. Composite
 * shapes are built from the basic steps, so apply() and bounds() need to handle just five kinds.
 * The building steps keep current_ and subpathStart_ up to date alongside the list, because
 * quadCurveTo needs the current point and close() returns to the sub-path's start.
 */
#include "platform/ui/Path.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

void Path::moveTo(Point p) {
  elements_.push_back({Kind::Move, p, {}, {}});
  current_ = subpathStart_ = p;
}

void Path::lineTo(Point p) {
  // A first line becomes a move, which polygon() relies on for its first point.
  if (elements_.empty()) return moveTo(p);
  elements_.push_back({Kind::Line, p, {}, {}});
  current_ = p;
}

void Path::curveTo(Point p, Point control1, Point control2) {
  if (elements_.empty()) moveTo(control1);
  elements_.push_back({Kind::Curve, p, control1, control2});
  current_ = p;
}

void Path::quadCurveTo(Point p, Point control) {
  if (elements_.empty()) moveTo(control);
  // The cubic with the same shape: control points two thirds of the way to the quadratic one.
  const Point from = current_;
  // From (0, 0) to (6, 0) with control (3, 3), this gives c1 = (2, 2) and c2 = (4, 2).
  const Point c1{from.x + 2.0 / 3 * (control.x - from.x), from.y + 2.0 / 3 * (control.y - from.y)};
  const Point c2{p.x + 2.0 / 3 * (control.x - p.x), p.y + 2.0 / 3 * (control.y - p.y)};
  curveTo(p, c1, c2);
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  // For an arc, p holds the centre, not an end point; bounds() and apply() read it that way.
  Element e{Kind::Arc, center, {}, {}};
  e.radius = std::max(0.0, radius);
  e.start = startAngle;
  e.end = endAngle;
  e.clockwise = clockwise;
  const Point from{center.x + e.radius * std::cos(startAngle), center.y + e.radius * std::sin(startAngle)};
  // With nothing before it, the arc's own start opens the sub-path, so a later close() comes back
  // here.
  if (elements_.empty()) subpathStart_ = from;
  elements_.push_back(e);
  current_ = {center.x + e.radius * std::cos(endAngle), center.y + e.radius * std::sin(endAngle)};
}

void Path::addRect(const Rect& r) {
  moveTo({r.minX(), r.minY()});
  lineTo({r.maxX(), r.minY()});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.minX(), r.maxY()});
  close();
}

void Path::addRoundedRect(const Rect& r, double cornerRadius) {
  // The cap keeps neighbouring corners from overlapping: radius 20 on a 30 by 10 rectangle becomes
  // 5.
  const double radius = std::min({cornerRadius, r.width() / 2, r.height() / 2});
  if (radius <= 0) return addRect(r);
  const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  moveTo({x0 + radius, y0});
  // No lineTo is needed for the sides: each arc is joined by a line from where the previous one
  // ended, and close() draws the last side.
  addArc({x1 - radius, y0 + radius}, radius, -M_PI / 2, 0, true);
  addArc({x1 - radius, y1 - radius}, radius, 0, M_PI / 2, true);
  addArc({x0 + radius, y1 - radius}, radius, M_PI / 2, M_PI, true);
  addArc({x0 + radius, y0 + radius}, radius, M_PI, 3 * M_PI / 2, true);
  close();
}

void Path::addEllipse(const Rect& r) {
  // Four cubic quarters (the usual 0.5523 handle length).
  constexpr double k = 0.5522847498;
  const double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
  moveTo({cx + rx, cy});
  curveTo({cx, cy + ry}, {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry});
  curveTo({cx - rx, cy}, {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry});
  curveTo({cx, cy - ry}, {cx - rx, cy - k * ry}, {cx - k * rx, cy - ry});
  curveTo({cx + rx, cy}, {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry});
  close();
}

void Path::close() {
  if (elements_.empty()) return;
  elements_.push_back({Kind::Close, {}, {}, {}});
  current_ = subpathStart_;
}

Rect Path::bounds() const {
  // The box starts inside out, so the first point added sets all four edges.
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  auto add = [&](Point p) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  };
  for (const auto& e : elements_) {
    switch (e.kind) {
      case Kind::Move:
      case Kind::Line: add(e.p); break;
      case Kind::Curve: add(e.p), add(e.c1), add(e.c2); break;
      // The whole circle counts, even for a short arc, so the box can be larger than the shape.
      case Kind::Arc: add({e.p.x - e.radius, e.p.y - e.radius}), add({e.p.x + e.radius, e.p.y + e.radius}); break;
      case Kind::Close: break;
    }
  }
  // Still inside out means no element added a point, as in an empty path.
  if (x1 < x0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

Path Path::rect(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}

Path Path::roundedRect(const Rect& r, double cornerRadius) {
  Path p;
  p.addRoundedRect(r, cornerRadius);
  return p;
}

Path Path::pill(const Rect& r) { return roundedRect(r, std::min(r.width(), r.height()) / 2); }

Path Path::ellipse(const Rect& r) {
  Path p;
  p.addEllipse(r);
  return p;
}

Path Path::polygon(const std::vector<Point>& points) {
  Path p;
  // An empty list leaves the path empty, since close() then adds nothing.
  for (const auto& point : points) p.lineTo(point);
  p.close();
  return p;
}

void Path::apply(cairo_t* cr) const {
  cairo_new_path(cr);
  for (const auto& e : elements_) {
    switch (e.kind) {
      case Kind::Move: cairo_move_to(cr, e.p.x, e.p.y); break;
      case Kind::Line: cairo_line_to(cr, e.p.x, e.p.y); break;
      // Cairo takes the control points first and the end point last, unlike curveTo() here.
      case Kind::Curve: cairo_curve_to(cr, e.c1.x, e.c1.y, e.c2.x, e.c2.y, e.p.x, e.p.y); break;
      // The two calls sweep in opposite directions between the same angles, so from 0 to π / 2 one
      // draws a quarter and the other the remaining three quarters.
      case Kind::Arc:
        // Cairo's positive angles turn clockwise on a y-down surface.
        if (e.clockwise) cairo_arc(cr, e.p.x, e.p.y, e.radius, e.start, e.end);
        else cairo_arc_negative(cr, e.p.x, e.p.y, e.radius, e.start, e.end);
        break;
      case Kind::Close: cairo_close_path(cr); break;
    }
  }
}

}  // namespace ui
