#include "platform/ui/Renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TextLayoutLog.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

void source(cairo_t* cr, const Color& c, double alpha = 1) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alpha);
}

// A soft shadow: the shape drawn a few times, growing and fading, under the layer.
void drawShadow(cairo_t* cr, const Layer& layer, const Rect& bounds) {
  if (layer.shadowOpacity() <= 0 || layer.shadowColor().alpha <= 0) return;
  const Size off = layer.shadowOffset();
  const Rect shape = bounds.offsetBy(off.width, off.height);
  const double radius = layer.shadowRadius();
  const int steps = radius > 0 ? std::clamp(static_cast<int>(std::ceil(radius)), 1, 8) : 1;
  for (int i = steps; i >= 1; --i) {
    const double grow = radius > 0 ? radius * i / steps : 0;
    GraphicsContext::roundedRectPath(cr, shape.insetBy(-grow / 2, -grow / 2), layer.cornerRadius() + grow / 2);
    source(cr, layer.shadowColor(), layer.shadowOpacity() / steps);
    cairo_fill(cr);
  }
}

void fillGradient(cairo_t* cr, const GradientLayer& g, const Rect& r, double alpha) {
  cairo_pattern_t* p = cairo_pattern_create_linear(r.minX() + g.startPoint.x * r.width(), r.minY() + g.startPoint.y * r.height(),
                                                   r.minX() + g.endPoint.x * r.width(), r.minY() + g.endPoint.y * r.height());
  for (std::size_t i = 0; i < g.colors.size(); ++i) {
    double at = i < g.locations.size() ? g.locations[i]
                                       : (g.colors.size() > 1 ? double(i) / double(g.colors.size() - 1) : 0);
    at = std::clamp(at, 0.0, 1.0);
    const Color& c = g.colors[i];
    cairo_pattern_add_color_stop_rgba(p, at, c.red, c.green, c.blue, c.alpha * alpha);
  }
  cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// A free-standing layer (a sublayer such as a cursor) in its superlayer's coordinates.
void drawLayer(cairo_t* cr, const Layer& layer) {
  if (layer.isHidden() || layer.opacity() <= 0) return;
  const Rect f = layer.frame();
  cairo_save(cr);
  cairo_translate(cr, f.x(), f.y());
  const Rect b(0, 0, f.width(), f.height());
  drawShadow(cr, layer, b);
  if (layer.isGradient()) {
    cairo_save(cr);
    GraphicsContext::roundedRectPath(cr, b, layer.cornerRadius());
    cairo_clip(cr);
    fillGradient(cr, static_cast<const GradientLayer&>(layer), b, layer.opacity());
    cairo_restore(cr);
  } else if (auto bg = layer.backgroundColor()) {
    GraphicsContext::roundedRectPath(cr, b, layer.cornerRadius());
    source(cr, *bg, layer.opacity());
    cairo_fill(cr);
  }
  if (auto img = layer.contents()) {
    GraphicsContext ctx(cr);
    ctx.drawImage(*img, b);
  }
  for (const auto& sub : layer.sublayers()) drawLayer(cr, *sub);
  if (layer.borderWidth() > 0) {
    GraphicsContext ctx(cr);
    ctx.strokeRoundedRect(b, layer.cornerRadius(), layer.borderWidth(), layer.borderColor().withAlpha(layer.borderColor().alpha * layer.opacity()));
  }
  cairo_restore(cr);
}

// While a region is drawn: its rectangles in device pixels. Views outside them are skipped.
const std::vector<PixelRect>*& cullRegion() {
  static const std::vector<PixelRect>* region = nullptr;
  return region;
}

// While damage is drawn: the views whose own painting there is covered (sorted layers).
const std::vector<const void*>*& coveredViews() {
  static const std::vector<const void*>* covered = nullptr;
  return covered;
}

// Whether the rectangle (user space) reaches into the region being drawn.
bool reachesRegion(cairo_t* cr, const Rect& r) {
  const auto* region = cullRegion();
  if (!region) return true;
  double xs[4] = {r.minX(), r.maxX(), r.minX(), r.maxX()}, ys[4] = {r.minY(), r.minY(), r.maxY(), r.maxY()};
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (int i = 0; i < 4; ++i) {
    cairo_user_to_device(cr, &xs[i], &ys[i]);
    if (i == 0 || xs[i] < x0) x0 = xs[i];
    if (i == 0 || xs[i] > x1) x1 = xs[i];
    if (i == 0 || ys[i] < y0) y0 = ys[i];
    if (i == 0 || ys[i] > y1) y1 = ys[i];
  }
  for (const auto& p : *region) {
    if (x0 < p.x + p.width && x1 > p.x && y0 < p.y + p.height && y1 > p.y) return true;
  }
  return false;
}

// The focus ring found while a view was drawn, with the view's own space. It is drawn once its
// superview has drawn all its subviews, so that a later sibling does not paint over the part of
// the ring outside the control; by that superview only, not inside a later sibling whose clip
// (a box's strip of tiles) would cut it away.
struct PendingRing {
  const View* view = nullptr;
  const View* owner = nullptr;
  cairo_matrix_t matrix{};
};
PendingRing& pendingRing() {
  static PendingRing ring;
  return ring;
}

// `drawn`: the view whose subviews were just drawn; null at the end of a drawing, for any ring
// still pending (a view drawn without its superview).
void drawPendingRing(cairo_t* cr, const View* drawn) {
  auto& ring = pendingRing();
  if (!ring.view || (drawn && ring.owner != drawn)) return;
  cairo_save(cr);
  cairo_set_matrix(cr, &ring.matrix);
  GraphicsContext ctx(cr);
  Application::shared().keyFocus().drawRing(ctx, *ring.view);
  cairo_restore(cr);
  ring.view = nullptr;
  ring.owner = nullptr;
}

void drawView(cairo_t* cr, View& view) {
  const auto& layer = *view.layer();
  // What shows now: the model values with the running animations applied.
  const ViewPresentation shown = Animator::shared().presentation(view);
  if (view.isHidden() || shown.alpha <= 0.001) return;
  const Rect bounds = shown.bounds;
  const Rect local(0, 0, bounds.width(), bounds.height());
  bool paintSelf = true;
  if (cullRegion()) {
    // Outside the region: a view that clips draws nothing there, nor do its subviews.
    cairo_save(cr);
    cairo_translate(cr, shown.center.x, shown.center.y);
    const AffineTransform t0 = shown.transform;
    cairo_matrix_t m0;
    cairo_matrix_init(&m0, t0.a, t0.b, t0.c, t0.d, t0.tx, t0.ty);
    cairo_transform(cr, &m0);
    cairo_translate(cr, -bounds.width() / 2, -bounds.height() / 2);
    const bool reaches = reachesRegion(cr, DamageTracker::paintedExtent(view, shown));
    cairo_restore(cr);
    if (!reaches && view.clipsToBounds()) return;
    paintSelf = reaches;
    if (const auto* covered = coveredViews(); paintSelf && covered) {
      // The focus ring is drawn over the view's subviews: a view that shows it still paints.
      paintSelf = !std::binary_search(covered->begin(), covered->end(), static_cast<const void*>(&layer)) ||
                  Application::shared().keyFocus().showsRing(view);
    }
  }
  cairo_save(cr);
  // Into the view's space: centre, transform, then the top-left corner of its bounds.
  cairo_translate(cr, shown.center.x, shown.center.y);
  const AffineTransform t = shown.transform;
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_transform(cr, &m);
  cairo_translate(cr, -bounds.width() / 2, -bounds.height() / 2);

  const bool group = shown.alpha < 1 || layer.mask();
  if (group) cairo_push_group(cr);
  if (paintSelf) drawShadow(cr, layer, local);
  if (auto bg = shown.backgroundColor; paintSelf && bg && bg->alpha > 0) {
    GraphicsContext::roundedRectPath(cr, local, layer.cornerRadius());
    source(cr, *bg);
    cairo_fill(cr);
  }
  cairo_save(cr);
  if (view.clipsToBounds()) {
    GraphicsContext::roundedRectPath(cr, local, layer.cornerRadius());
    cairo_clip(cr);
  }
  if (auto img = layer.contents(); paintSelf && img) {
    GraphicsContext ctx(cr);
    ctx.drawImage(*img, local);
  }
  cairo_translate(cr, -bounds.x(), -bounds.y());
  if (paintSelf) {
    cairo_save(cr);
    GraphicsContext ctx(cr);
    view.draw(ctx, bounds);
    cairo_restore(cr);
  }
  cairo_save(cr);
  cairo_translate(cr, bounds.x(), bounds.y());
  for (const auto& sub : layer.sublayers()) {
    if (paintSelf && sub->zPosition() < 0) drawLayer(cr, *sub);
  }
  cairo_restore(cr);
  std::vector<std::shared_ptr<View>> subviews = view.subviews();
  std::stable_sort(subviews.begin(), subviews.end(), [](const auto& a, const auto& b) {
    return a->layer()->zPosition() < b->layer()->zPosition();
  });
  for (auto& sub : subviews) drawView(cr, *sub);
  drawPendingRing(cr, &view);
  cairo_translate(cr, bounds.x(), bounds.y());
  for (const auto& sub : layer.sublayers()) {
    if (paintSelf && sub->zPosition() >= 0) drawLayer(cr, *sub);
  }
  cairo_restore(cr);
  if (paintSelf && layer.borderWidth() > 0) {
    GraphicsContext ctx(cr);
    ctx.strokeRoundedRect(local, layer.cornerRadius(), layer.borderWidth(), layer.borderColor());
  }
  if (paintSelf && Application::shared().keyFocus().showsRing(view)) {
    if (auto superview = view.superview()) {
      pendingRing().view = &view;
      pendingRing().owner = superview.get();
      cairo_get_matrix(cr, &pendingRing().matrix);
    } else {
      GraphicsContext ctx(cr);
      Application::shared().keyFocus().drawRing(ctx, view);
    }
  }
  if (group) {
    cairo_pop_group_to_source(cr);
    if (auto mask = layer.mask()) {
      cairo_push_group(cr);
      drawLayer(cr, *mask);
      cairo_pattern_t* maskPattern = cairo_pop_group(cr);
      cairo_save(cr);
      cairo_mask(cr, maskPattern);
      cairo_restore(cr);
      cairo_pattern_destroy(maskPattern);
    } else {
      cairo_paint_with_alpha(cr, shown.alpha);
    }
  }
  cairo_restore(cr);
}

}  // namespace

const TextLayout::DrawnRun* Renderer::Report::findText(const std::string& text) const {
  for (const auto& run : texts) {
    if (run.text == text) return &run;
  }
  return nullptr;
}

std::shared_ptr<Image> Renderer::render(View& view, double scale, Report* report) {
  if (scale <= 0) scale = Application::shared().screenScale();
  view.layoutIfNeeded();
  const Size size = view.bounds().size;
  std::vector<TextLayout::DrawnRun> runs;
  detail::drawLog() = report ? &runs : nullptr;
  auto image = Image::draw(size, false, scale, [&](cairo_t* cr) {
    // Draw the view at the origin, whatever its place in its superview.
    const Rect b = view.bounds();
    cairo_translate(cr, -view.center().x + b.width() / 2, -view.center().y + b.height() / 2);
    drawView(cr, view);
    drawPendingRing(cr, nullptr);
  });
  detail::drawLog() = nullptr;
  if (report) {
    // Runs were recorded in pixels; the report speaks points.
    for (auto& run : runs) {
      run.rect = Rect(run.rect.x() / scale, run.rect.y() / scale, run.rect.width() / scale, run.rect.height() / scale);
    }
    report->texts = std::move(runs);
  }
  return image;
}

namespace {

// renderRegion's drawing, for a view already laid out.
void drawRegion(View& view, cairo_surface_t* target, double scale, const std::vector<PixelRect>& region,
                const std::function<void(cairo_t*)>& overlay, bool clear = true) {
  if (region.empty() || !target) return;
  if (scale <= 0) scale = Application::shared().screenScale();
  cairo_t* cr = cairo_create(target);
  for (const auto& r : region) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_clip(cr);
  if (clear) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  cairo_scale(cr, scale, scale);
  cairo_save(cr);
  const Rect b = view.bounds();
  cairo_translate(cr, -view.center().x + b.width() / 2, -view.center().y + b.height() / 2);
  cullRegion() = &region;
  drawView(cr, view);
  drawPendingRing(cr, nullptr);
  cullRegion() = nullptr;
  cairo_restore(cr);
  if (overlay) overlay(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
}

}  // namespace

void Renderer::renderRegion(View& view, cairo_surface_t* target, double scale, const std::vector<PixelRect>& region,
                            const std::function<void(cairo_t*)>& overlay) {
  if (region.empty() || !target) return;
  view.layoutIfNeeded();
  drawRegion(view, target, scale, region, overlay);
}

void Renderer::renderDamage(View& view, cairo_surface_t* target, double scale, const DamageTracker::Damage& damage,
                            const std::function<void(cairo_t*)>& overlay) {
  if (!target) return;
  if (damage.move) {
    const auto& move = *damage.move;
    cairo_surface_flush(target);
    unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    const auto& to = move.destination;
    const std::size_t bytes = static_cast<std::size_t>(to.width) * 4;
    for (int row = 0; row < to.height; ++row) {
      // Rows in the order that reads each source row before it is overwritten.
      const int y = move.dy > 0 ? to.y + to.height - 1 - row : to.y + row;
      std::memmove(data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(to.x) * 4,
                   data + static_cast<std::ptrdiff_t>(y - move.dy) * stride + static_cast<std::ptrdiff_t>(to.x - move.dx) * 4,
                   bytes);
    }
    cairo_surface_mark_dirty(target);
  }
  // The tracker laid the view out when it found the damage: another walk of the whole tree for
  // layout would find nothing to do (a large share of a scrolled frame's time).
  // Views that opaque views drawn after them cover are not painted (only their subviews are
  // visited), and a region covered whole is not cleared first: the pixels are written once.
  coveredViews() = &damage.covered;
  drawRegion(view, target, scale, damage.rects, overlay, !damage.opaque);
  coveredViews() = nullptr;
}

bool Renderer::renderToPNG(View& view, const std::string& path, double scale, Report* report) {
  auto image = render(view, scale, report);
  return image && image->writePNG(path);
}

}  // namespace ui
