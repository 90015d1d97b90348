/*
 * Supplies the plain value types used for layout, hit testing, drawing and text ranges. The edge
 * accessors of a rectangle sort out negative sizes, and the tests and combinations of rectangles
 * build on those edges, while insets and offsets work on the raw origin and size. Transforms treat
 * points as row vectors, so concat applies the left operand first. The methods return new values
 * and change nothing in place.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>

namespace ui {

// Points: one point is one unit of layout and one pixel at scale 1.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
  Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
  Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

// A horizontal and vertical offset (as added to a centre).
struct Offset {
  double horizontal = 0;
  double vertical = 0;
  bool operator==(const Offset&) const = default;
};

struct Rect {
  Point origin;
  Size size;

  Rect() = default;
  Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
  Rect(Point o, Size s) : origin(o), size(s) {}
  bool operator==(const Rect&) const = default;

  double x() const { return origin.x; }
  double y() const { return origin.y; }
  double width() const { return size.width; }
  double height() const { return size.height; }
  // A negative width is allowed: Rect(10, 0, -4, 5) has minX 6 and maxX 10, though width() still
  // answers -4.
  double minX() const { return std::min(origin.x, origin.x + size.width); }
  double minY() const { return std::min(origin.y, origin.y + size.height); }
  double maxX() const { return std::max(origin.x, origin.x + size.width); }
  double maxY() const { return std::max(origin.y, origin.y + size.height); }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  Point center() const { return {midX(), midY()}; }
  // A negative size counts as empty here even though the min and max edges still span an area.
  bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

  // Half-open on the far edges, as hit testing expects.
  bool contains(Point p) const {
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
  }
  // Closed on all four edges, unlike the point test, so a rectangle contains itself.
  bool contains(const Rect& r) const {
    return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
  }
  // The comparisons are strict: rectangles that share only an edge do not intersect.
  bool intersects(const Rect& r) const {
    return r.minX() < maxX() && r.maxX() > minX() && r.minY() < maxY() && r.maxY() > minY();
  }
  Rect intersection(const Rect& r) const {
    const double x0 = std::max(minX(), r.minX()), y0 = std::max(minY(), r.minY());
    const double x1 = std::min(maxX(), r.maxX()), y1 = std::min(maxY(), r.maxY());
    // Disjoint or merely touching rectangles give the zero rectangle at the origin, not one at the
    // place they touch.
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
  }
  Rect unionWith(const Rect& r) const {
    // An empty rectangle adds nothing; otherwise a default Rect would drag the union out to (0,
    // 0).
    if (isEmpty()) return r;
    if (r.isEmpty()) return *this;
    const double x0 = std::min(minX(), r.minX()), y0 = std::min(minY(), r.minY());
    const double x1 = std::max(maxX(), r.maxX()), y1 = std::max(maxY(), r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
  }
  // Takes the amount off both sides without clamping: a width of 10 inset by 3 leaves 4, inset by
  // 6 leaves -2. Negative amounts grow the rectangle.
  Rect insetBy(double dx, double dy) const {
    return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
  }
  Rect inset(const EdgeInsets& i) const {
    return {origin.x + i.left, origin.y + i.top, size.width - i.left - i.right,
            size.height - i.top - i.bottom};
  }
  Rect offsetBy(double dx, double dy) const {
    return {origin.x + dx, origin.y + dy, size.width, size.height};
  }
};

// A 2-D affine transform [a b 0; c d 0; tx ty 1], applied as x' = a x + c y + tx.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform makeTranslation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  // The angle is in radians and turns the x axis towards the y axis: a quarter turn takes (1, 0)
  // to (0, 1).
  static AffineTransform makeRotation(double angle) {
    const double cs = std::cos(angle), sn = std::sin(angle);
    return {cs, sn, -sn, cs, 0, 0};
  }
  // this, then `t`.
  AffineTransform concat(const AffineTransform& t) const {
    // The matrix product of this and `t`; order matters. Scaling by 2 and then moving by 10 takes
    // x = 3 to 16, the other way round to 26.
    return {a * t.a + b * t.c,          a * t.b + b * t.d,          c * t.a + d * t.c,
            c * t.b + d * t.d,          tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
  }
  // The transform scaled (or rotated) in its own space, as CGAffineTransformScale does.
  AffineTransform scaled(double sx, double sy) const { return makeScale(sx, sy).concat(*this); }
  AffineTransform rotated(double angle) const { return makeRotation(angle).concat(*this); }
  // The offset is measured in the transform's own space: makeScale(2, 2).translated(5, 0) has tx
  // 10, not 5.
  AffineTransform translated(double x, double y) const {
    return makeTranslation(x, y).concat(*this);
  }
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // Gives the upright box around the four moved corners, so a rotated rectangle comes back larger
  // than its shape, and mirrored ones keep a positive size.
  Rect apply(const Rect& r) const {
    const Point p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}),
                        apply({r.minX(), r.maxY()}), apply({r.maxX(), r.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const auto& q : p) {
      x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
  AffineTransform inverted() const {
    const double det = a * d - b * c;
    // A matrix without an inverse, such as a scale by zero, comes back unchanged.
    if (det == 0) return *this;
    // For a scale of 2 with tx 10, det is 4, the new scale 0.5 and the new tx -5, which takes 16
    // back to 3.
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  }
  // The comparison is exact, so a rotation by a full turn does not count, because of rounding in
  // the sine.
  bool isIdentity() const { return *this == AffineTransform{}; }
  bool operator==(const AffineTransform&) const = default;
};

// A range of UTF-16 code units, as text ranges are counted.
struct Range {
  std::size_t location = 0;
  std::size_t length = 0;
  bool operator==(const Range&) const = default;
  // One past the last unit: location 3 and length 4 end at 7.
  std::size_t end() const { return location + length; }
};

inline std::ostream& operator<<(std::ostream& out, const Point& p) {
  return out << "(" << p.x << ", " << p.y << ")";
}
inline std::ostream& operator<<(std::ostream& out, const Size& s) {
  return out << "(" << s.width << " x " << s.height << ")";
}
inline std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", "
             << r.size.height << ")";
}
inline std::ostream& operator<<(std::ostream& out, const Range& r) {
  return out << "{" << r.location << ", " << r.length << "}";
}

}  // namespace ui
