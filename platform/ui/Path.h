#pragma once

#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

typedef struct _cairo cairo_t;

namespace ui {

enum class LineCap { Butt = 0, Round = 1, Square = 2 };
enum class LineJoin { Miter = 0, Round = 1, Bevel = 2 };
enum class FillRule { NonZero = 0, EvenOdd = 1 };

// How a path is stroked: width, ends, corners and an optional dash pattern (lengths in points,
// on and off in turn, starting `dashPhase` points into the pattern).
struct StrokeStyle {
  double lineWidth = 1;
  LineCap lineCap = LineCap::Butt;
  LineJoin lineJoin = LineJoin::Miter;
  double miterLimit = 10;
  std::vector<double> dash;
  double dashPhase = 0;
};

// A shape in points: sub-paths of lines, curves and arcs (rings, pills, triangles, chart
// segments). A value; the graphics context fills, strokes or clips to it.
class Path {
 public:
  void moveTo(Point p);
  void lineTo(Point p);
  // A cubic Bézier curve to `p` through the two control points.
  void curveTo(Point p, Point control1, Point control2);
  void quadCurveTo(Point p, Point control);
  // An arc of the circle from `startAngle` to `endAngle` (radians, 0 along +x); clockwise as
  // seen on screen (y grows downwards). Joined to the current point by a line if there is one.
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void addRect(const Rect& r);
  void addRoundedRect(const Rect& r, double cornerRadius);
  void addEllipse(const Rect& r);
  void close();

  bool isEmpty() const { return elements_.empty(); }
  // The box of every point and control point.
  Rect bounds() const;

  static Path rect(const Rect& r);
  static Path roundedRect(const Rect& r, double cornerRadius);
  // A fully rounded rectangle (its corner radius half the shorter side).
  static Path pill(const Rect& r);
  static Path ellipse(const Rect& r);
  // A closed polygon through the points (a triangle with three).
  static Path polygon(const std::vector<Point>& points);

  // Replaces the context's current path with this one.
  void apply(cairo_t* cr) const;

 private:
  enum class Kind { Move, Line, Curve, Arc, Close };
  struct Element {
    Kind kind;
    Point p;
    Point c1;
    Point c2;
    double radius = 0;
    double start = 0;
    double end = 0;
    bool clockwise = true;
  };
  std::vector<Element> elements_;
  Point current_;
  Point subpathStart_;
};

// Colours along a line or between two circles, at locations 0...1.
struct Gradient {
  struct Stop {
    double location = 0;
    Color color;
  };
  std::vector<Stop> stops;
  static Gradient between(const Color& from, const Color& to) { return {{{0, from}, {1, to}}}; }
};

}  // namespace ui
