#pragma once

#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Path.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TextStyle.h"

typedef struct _cairo cairo_t;

namespace ui {

enum class ContentMode;

// Drawing into a Cairo context in points, for views' draw() and for image contexts.
class GraphicsContext {
 public:
  explicit GraphicsContext(cairo_t* cr) : cr_(cr) {}
  cairo_t* cairo() const { return cr_; }

  void save();
  void restore();
  void fillRect(const Rect& r, const Color& c);
  void fillRoundedRect(const Rect& r, double radius, const Color& c);
  void strokeRoundedRect(const Rect& r, double radius, double lineWidth, const Color& c);
  void fillEllipse(const Rect& r, const Color& c);
  void strokeEllipse(const Rect& r, double lineWidth, const Color& c);
  void strokeLine(Point a, Point b, double lineWidth, const Color& c, bool roundCaps = false);
  void clipToRoundedRect(const Rect& r, double radius);
  // Draws the image into `rect`; template images are filled with `tint`; resizable images
  // stretch between their caps.
  void drawImage(const Image& image, const Rect& rect, std::optional<Color> tint = std::nullopt);
  // The image placed in `bounds` by a content mode.
  static Rect imageRect(Size image, const Rect& bounds, ContentMode mode);
  void drawText(const AttributedString& text, const Font& font, const Color& color, const Rect& rect,
                TextAlignment alignment, int numberOfLines, LineBreakMode mode, bool centerVertically = true);
  void drawText(const AttributedString& text, const Font& font, const Color& color, const Rect& rect,
                const TextLayout::Options& options, bool centerVertically = true);

  // Paths: filled, stroked (width, caps, joins, dashes) or made the clip (intersected with the
  // current one until restore()).
  void fillPath(const Path& path, const Color& c, FillRule rule = FillRule::NonZero);
  void strokePath(const Path& path, const StrokeStyle& style, const Color& c);
  void clipToPath(const Path& path, FillRule rule = FillRule::NonZero);
  void clipToRect(const Rect& r);
  // Gradients paint the whole current clip (clip to a path first to fill a shape with one).
  // Beyond its ends a gradient keeps its end colours, or paints nothing when not extended.
  void drawLinearGradient(const Gradient& gradient, Point start, Point end, bool extend = true);
  void drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius, Point endCenter,
                          double endRadius, bool extend = true);

  // Adds a rounded rectangle to the current path.
  static void roundedRectPath(cairo_t* cr, const Rect& r, double radius);

 private:
  cairo_t* cr_;
};

}  // namespace ui
