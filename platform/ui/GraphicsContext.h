#pragma once

#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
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

  // Adds a rounded rectangle to the current path.
  static void roundedRectPath(cairo_t* cr, const Rect& r, double radius);

 private:
  cairo_t* cr_;
};

}  // namespace ui
