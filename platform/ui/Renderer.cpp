#include "platform/ui/Renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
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

void drawView(cairo_t* cr, View& view) {
  const auto& layer = *view.layer();
  // What shows now: the model values with the running animations applied.
  const ViewPresentation shown = Animator::shared().presentation(view);
  if (view.isHidden() || shown.alpha <= 0.001) return;
  const Rect bounds = shown.bounds;
  const Rect local(0, 0, bounds.width(), bounds.height());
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
  drawShadow(cr, layer, local);
  if (auto bg = shown.backgroundColor; bg && bg->alpha > 0) {
    GraphicsContext::roundedRectPath(cr, local, layer.cornerRadius());
    source(cr, *bg);
    cairo_fill(cr);
  }
  cairo_save(cr);
  if (view.clipsToBounds()) {
    GraphicsContext::roundedRectPath(cr, local, layer.cornerRadius());
    cairo_clip(cr);
  }
  if (auto img = layer.contents()) {
    GraphicsContext ctx(cr);
    ctx.drawImage(*img, local);
  }
  cairo_translate(cr, -bounds.x(), -bounds.y());
  {
    cairo_save(cr);
    GraphicsContext ctx(cr);
    view.draw(ctx, bounds);
    cairo_restore(cr);
  }
  cairo_save(cr);
  cairo_translate(cr, bounds.x(), bounds.y());
  for (const auto& sub : layer.sublayers()) {
    if (sub->zPosition() < 0) drawLayer(cr, *sub);
  }
  cairo_restore(cr);
  std::vector<std::shared_ptr<View>> subviews = view.subviews();
  std::stable_sort(subviews.begin(), subviews.end(), [](const auto& a, const auto& b) {
    return a->layer()->zPosition() < b->layer()->zPosition();
  });
  for (auto& sub : subviews) drawView(cr, *sub);
  cairo_translate(cr, bounds.x(), bounds.y());
  for (const auto& sub : layer.sublayers()) {
    if (sub->zPosition() >= 0) drawLayer(cr, *sub);
  }
  cairo_restore(cr);
  if (layer.borderWidth() > 0) {
    GraphicsContext ctx(cr);
    ctx.strokeRoundedRect(local, layer.cornerRadius(), layer.borderWidth(), layer.borderColor());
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

bool Renderer::renderToPNG(View& view, const std::string& path, double scale, Report* report) {
  auto image = render(view, scale, report);
  return image && image->writePNG(path);
}

}  // namespace ui
