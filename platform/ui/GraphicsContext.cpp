/*
 * Turns drawing calls in points into Cairo operations on a context it borrows and does not
 * destroy. Shapes build a path, set a source, then fill or stroke, which uses the path up.
 * Settings such as line width and source stay in the context unless the method brackets them with
 * save and restore, and clips stay on purpose until the caller's restore(). Images are painted
 * whole or in nine pieces through one helper, and text is handed to TextLayout.
 */
#include "platform/ui/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/TextLayout.h"
#include "platform/ui/View.h"

namespace ui {

void GraphicsContext::save() { cairo_save(cr_); }
void GraphicsContext::restore() { cairo_restore(cr_); }

static void source(cairo_t* cr, const Color& c) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

void GraphicsContext::roundedRectPath(cairo_t* cr, const Rect& r, double radius) {
  // Limits the radius to half the shorter side: a 100 by 20 rectangle asked for 30 gets 10 and
  // becomes a pill. A zero or negative result falls back to a plain rectangle.
  radius = std::min({radius, r.width() / 2, r.height() / 2});
  if (radius <= 0) {
    cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    return;
  }
  const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  // Without a new sub-path the first arc would be joined by a line to any current point.
  cairo_new_sub_path(cr);
  // With y growing downwards the arcs run clockwise from the top of the top right corner. Cairo
  // adds the straight side between one arc and the next, and closing the path adds the top side.
  cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void GraphicsContext::fillRect(const Rect& r, const Color& c) {
  cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
  source(cr_, c);
  cairo_fill(cr_);
}

void GraphicsContext::fillRoundedRect(const Rect& r, double radius, const Color& c) {
  roundedRectPath(cr_, r, radius);
  source(cr_, c);
  cairo_fill(cr_);
}

void GraphicsContext::strokeRoundedRect(const Rect& r, double radius, double lineWidth, const Color& c) {
  // The border lies inside the bounds, as layer borders do.
  const Rect inner = r.insetBy(lineWidth / 2, lineWidth / 2);
  // The path runs along the middle of the border, so its radius is smaller by half the width:
  // radius 8 with width 2 gives 7 here and 8 at the outer edge.
  roundedRectPath(cr_, inner, std::max(0.0, radius - lineWidth / 2));
  cairo_set_line_width(cr_, lineWidth);
  source(cr_, c);
  cairo_stroke(cr_);
}

void GraphicsContext::fillEllipse(const Rect& r, const Color& c) {
  // A point left over from an earlier drawing would join the circle with a line.
  cairo_new_path(cr_);
  // A unit circle is stretched into the ellipse. Cairo keeps path points already transformed, so
  // the shape survives the restore that follows.
  cairo_save(cr_);
  cairo_translate(cr_, r.midX(), r.midY());
  // A zero scale would put the context into an error state and stop later drawing, hence the tiny
  // lower bound.
  cairo_scale(cr_, std::max(r.width() / 2, 1e-6), std::max(r.height() / 2, 1e-6));
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr_);
  source(cr_, c);
  cairo_fill(cr_);
}

void GraphicsContext::strokeEllipse(const Rect& r, double lineWidth, const Color& c) {
  // A point left over from an earlier drawing would join the circle with a line.
  cairo_new_path(cr_);
  cairo_save(cr_);
  cairo_translate(cr_, r.midX(), r.midY());
  cairo_scale(cr_, std::max(r.width() / 2, 1e-6), std::max(r.height() / 2, 1e-6));
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  // Restored before stroking so that the pen is not stretched: on a 100 by 20 ellipse a width of 2
  // would otherwise grow to 100 across and 20 down.
  cairo_restore(cr_);
  cairo_set_line_width(cr_, lineWidth);
  source(cr_, c);
  cairo_stroke(cr_);
}

void GraphicsContext::strokeLine(Point a, Point b, double lineWidth, const Color& c, bool roundCaps) {
  cairo_move_to(cr_, a.x, a.y);
  cairo_line_to(cr_, b.x, b.y);
  cairo_set_line_width(cr_, lineWidth);
  // The cap and width stay set in the context after this call, until another call sets them or
  // restore() runs.
  cairo_set_line_cap(cr_, roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  source(cr_, c);
  cairo_stroke(cr_);
}

// Cairo intersects the new clip with the current one, so it can only shrink; bracket this with
// save() and restore() to get the earlier clip back.
void GraphicsContext::clipToRoundedRect(const Rect& r, double radius) {
  roundedRectPath(cr_, r, radius);
  cairo_clip(cr_);
}

void GraphicsContext::fillPath(const Path& path, const Color& c, FillRule rule) {
  // Keeps the fill rule from leaking into fillRect and the other fills, which do not set one
  // themselves.
  cairo_save(cr_);
  path.apply(cr_);
  cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  source(cr_, c);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void GraphicsContext::strokePath(const Path& path, const StrokeStyle& style, const Color& c) {
  cairo_save(cr_);
  path.apply(cr_);
  cairo_set_line_width(cr_, style.lineWidth);
  cairo_set_line_cap(cr_, style.lineCap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                          : style.lineCap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                             : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr_, style.lineJoin == LineJoin::Round    ? CAIRO_LINE_JOIN_ROUND
                           : style.lineJoin == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                               : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr_, style.miterLimit);
  // A pattern of only zero lengths would draw nothing at all; such a pattern is ignored.
  const bool usableDash = std::any_of(style.dash.begin(), style.dash.end(), [](double d) { return d > 0; }) &&
                          std::all_of(style.dash.begin(), style.dash.end(), [](double d) { return d >= 0; });
  // A negative entry would put the context into an error state, so {-1, 4} is ignored while {4, 0}
  // passes. An ignored or empty pattern leaves the context's dash as it was.
  if (usableDash) cairo_set_dash(cr_, style.dash.data(), static_cast<int>(style.dash.size()), style.dashPhase);
  source(cr_, c);
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void GraphicsContext::clipToPath(const Path& path, FillRule rule) {
  path.apply(cr_);
  cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr_);
  // Save and restore cannot be used here, as restoring would undo the clip; the fill rule is put
  // back to Cairo's default by hand instead.
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

void GraphicsContext::clipToRect(const Rect& r) {
  // A path left over from earlier drawing would otherwise become part of the clip.
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
  cairo_clip(cr_);
}

namespace {

// Takes over the caller's reference to the pattern and releases it at the end, so callers can
// create the pattern in the argument list.
void paintGradient(cairo_t* cr, cairo_pattern_t* pattern, const Gradient& gradient, bool extend) {
  auto stops = gradient.stops;
  // Stops at equal locations keep their given order, which is how a hard edge between two colours
  // is expressed. Sorting comes before clamping, so stops at -0.5 and 0 both land on 0 with the
  // first one still first.
  std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.location < b.location; });
  for (const auto& stop : stops) {
    const Color& c = stop.color;
    cairo_pattern_add_color_stop_rgba(pattern, std::clamp(stop.location, 0.0, 1.0), c.red, c.green, c.blue, c.alpha);
  }
  cairo_pattern_set_extend(pattern, extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
  cairo_save(cr);
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
}

}  // namespace

void GraphicsContext::drawLinearGradient(const Gradient& gradient, Point start, Point end, bool extend) {
  if (gradient.stops.empty()) return;
  paintGradient(cr_, cairo_pattern_create_linear(start.x, start.y, end.x, end.y), gradient, extend);
}

void GraphicsContext::drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius,
                                         Point endCenter, double endRadius, bool extend) {
  if (gradient.stops.empty()) return;
  // Negative radii are raised to zero before they reach Cairo.
  paintGradient(cr_,
                cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max(0.0, startRadius), endCenter.x,
                                            endCenter.y, std::max(0.0, endRadius)),
                gradient, extend);
}

namespace {

// Paints the part `src` (points of the image) into `dst`.
void paintPart(cairo_t* cr, const Image& image, const Rect& src, const Rect& dst,
               std::optional<Color> tint) {
  // An empty source would mean dividing by zero below, and an empty target a scale of zero, which
  // Cairo rejects.
  if (src.isEmpty() || dst.isEmpty()) return;
  cairo_save(cr);
  cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
  cairo_clip(cr);
  // Read these four steps from the last to the first: pixels become points, the source corner
  // moves to zero, the part is stretched, then moved into place. With image scale 2, source (10,
  // 0, 20, 20) and target (100, 0, 40, 40), pixel column 20 is point 10 and lands at 100, and
  // column 60 lands at 140.
  cairo_translate(cr, dst.x(), dst.y());
  cairo_scale(cr, dst.width() / src.width(), dst.height() / src.height());
  cairo_translate(cr, -src.x(), -src.y());
  cairo_scale(cr, 1.0 / image.scale(), 1.0 / image.scale());
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image.surface());
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  // Samples just outside the surface repeat its edge pixels; otherwise stretched images would fade
  // to transparent at their borders.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  if (tint) {
    cairo_set_source_rgba(cr, tint->red, tint->green, tint->blue, tint->alpha);
    // Only the image's alpha counts here: it decides how much of the tint shows, and the image's
    // own colours are ignored.
    cairo_mask(cr, pattern);
  } else {
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
  }
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
}

}  // namespace

void GraphicsContext::drawImage(const Image& image, const Rect& rect, std::optional<Color> tint) {
  // Other rendering modes keep their own colours, whatever tint the caller passes.
  if (image.renderingMode() != ImageRenderingMode::AlwaysTemplate) tint.reset();
  const Size s = image.size();
  if (!image.isResizable()) {
    paintPart(cr_, image, Rect({0, 0}, s), rect, tint);
    return;
  }
  const EdgeInsets c = image.capInsets();
  // The cut positions of a three by three grid: corners keep their size, edges stretch one way and
  // the centre both ways. A 30 wide image with caps of 10 drawn 100 wide cuts the source at 0, 10,
  // 20, 30 and the target at 0, 10, 90, 100.
  const double xs[4] = {0, c.left, s.width - c.right, s.width};
  const double ys[4] = {0, c.top, s.height - c.bottom, s.height};
  const double xd[4] = {rect.minX(), rect.minX() + c.left, rect.maxX() - c.right, rect.maxX()};
  const double yd[4] = {rect.minY(), rect.minY() + c.top, rect.maxY() - c.bottom, rect.maxY()};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      Rect src(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
      Rect dst(xd[i], yd[j], xd[i + 1] - xd[i], yd[j + 1] - yd[j]);
      // When the caps leave no middle, a strip one point wide around the cap's edge is stretched
      // instead: caps of 10 and 10 on a width of 20 use 9.5 to 10.5. If the centre cell lacks both
      // directions, it is still empty after this line, so the next one fixes its height.
      if (src.isEmpty() && i == 1 && !(xs[1] < xs[2])) src = Rect(xs[1] - 0.5, src.y(), 1, src.height());
      if (src.isEmpty() && j == 1 && !(ys[1] < ys[2])) src = Rect(src.x(), ys[1] - 0.5, src.width(), 1);
      paintPart(cr_, image, src, dst, tint);
    }
  }
}

Rect GraphicsContext::imageRect(Size img, const Rect& b, ContentMode mode) {
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      // An image without area has no aspect ratio to keep, so it takes the whole bounds.
      if (img.width <= 0 || img.height <= 0) return b;
      const double sx = b.width() / img.width, sy = b.height() / img.height;
      // A 200 by 100 image in bounds of 100 by 100 at the origin fits with factor 0.5, as 100 by
      // 50 at y 25, and fills with factor 1, as 200 by 100 at x -50. Filling may reach outside the
      // bounds; nothing is clipped here.
      const double k = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      const double w = img.width * k, h = img.height * k;
      return {b.midX() - w / 2, b.midY() - h / 2, w, h};
    }
    // From here on the image keeps its own size and is only positioned, so a large one sticks out
    // of the bounds.
    case ContentMode::Center: return {b.midX() - img.width / 2, b.midY() - img.height / 2, img.width, img.height};
    case ContentMode::Top: return {b.midX() - img.width / 2, b.minY(), img.width, img.height};
    case ContentMode::Bottom: return {b.midX() - img.width / 2, b.maxY() - img.height, img.width, img.height};
    case ContentMode::Left: return {b.minX(), b.midY() - img.height / 2, img.width, img.height};
    case ContentMode::Right: return {b.maxX() - img.width, b.midY() - img.height / 2, img.width, img.height};
  }
  // A mode not handled above is treated like stretching.
  return b;
}

void GraphicsContext::drawText(const AttributedString& text, const Font& font, const Color& color,
                               const Rect& rect, TextAlignment alignment, int numberOfLines,
                               LineBreakMode mode, bool centerVertically) {
  TextLayout::Options o;
  o.within = rect.size;
  o.numberOfLines = numberOfLines;
  o.lineBreakMode = mode;
  o.alignment = alignment;
  TextLayout::draw(cr_, text, font, color, rect, o, centerVertically);
}

void GraphicsContext::drawText(const AttributedString& text, const Font& font, const Color& color,
                               const Rect& rect, const TextLayout::Options& options, bool centerVertically) {
  TextLayout::Options o = options;
  // The rectangle decides the layout size, so a `within` set by the caller has no effect.
  o.within = rect.size;
  TextLayout::draw(cr_, text, font, color, rect, o, centerVertically);
}

}  // namespace ui
