#include "platform/ui/TextLayout.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/ui/FontEngine.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayoutLog.h"

namespace ui {

namespace detail {
std::string resolvedFaceName(const std::string& name);

std::vector<TextLayout::DrawnRun>*& drawLog() {
  static std::vector<TextLayout::DrawnRun>* log = nullptr;
  return log;
}
}  // namespace detail

namespace {

struct LayoutDeleter {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// Byte offset in UTF-8 of a UTF-16 index.
std::size_t byteOffset(const std::string& s, std::size_t utf16Index) {
  std::size_t units = 0, i = 0;
  while (i < s.size() && units < utf16Index) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    units += n == 4 ? 2 : 1;
    i += n;
  }
  return std::min(i, s.size());
}

guint16 channel(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

bool truncating(LineBreakMode m) {
  return m == LineBreakMode::TruncateTail || m == LineBreakMode::TruncateHead ||
         m == LineBreakMode::TruncateMiddle;
}

LayoutPtr makeLayout(const AttributedString& text, const Font& font, const TextLayout::Options& o,
                     double drawWidth) {
  auto& engine = detail::FontEngine::shared();
  LayoutPtr layout(pango_layout_new(engine.context()));
  const std::string& s = text.string();
  pango_layout_set_text(layout.get(), s.c_str(), static_cast<int>(s.size()));
  if (PangoFontDescription* desc = engine.describe(detail::resolvedFaceName(font.fontName()), font.pointSize())) {
    pango_layout_set_font_description(layout.get(), desc);
    pango_font_description_free(desc);
  }
  PangoAttrList* attrs = pango_attr_list_new();
  for (const auto& run : text.runs()) {
    const auto start = static_cast<guint>(byteOffset(s, run.location));
    const auto end = static_cast<guint>(byteOffset(s, run.location + run.length));
    auto add = [&](PangoAttribute* a) {
      a->start_index = start;
      a->end_index = end;
      pango_attr_list_insert(attrs, a);
    };
    const auto& at = run.attributes;
    if (at.font) {
      if (PangoFontDescription* d = engine.describe(detail::resolvedFaceName(at.font->fontName()), at.font->pointSize())) {
        add(pango_attr_font_desc_new(d));
        pango_font_description_free(d);
      }
    }
    if (at.foregroundColor) {
      add(pango_attr_foreground_new(channel(at.foregroundColor->red), channel(at.foregroundColor->green),
                                    channel(at.foregroundColor->blue)));
      add(pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(at.foregroundColor->alpha))));
    }
    if (at.underlineStyle != UnderlineStyle::None) {
      const int base = at.underlineStyle & 0xFF;
      add(pango_attr_underline_new(base == UnderlineStyle::Double ? PANGO_UNDERLINE_DOUBLE
                                                                   : PANGO_UNDERLINE_SINGLE));
      if (at.underlineColor) {
        add(pango_attr_underline_color_new(channel(at.underlineColor->red), channel(at.underlineColor->green),
                                           channel(at.underlineColor->blue)));
      }
    }
  }
  pango_layout_set_attributes(layout.get(), attrs);
  pango_attr_list_unref(attrs);

  const double width = drawWidth > 0 ? drawWidth : o.within.width;
  const bool singleLine = o.numberOfLines == 1;
  if (width > 0 && !(singleLine && !truncating(o.lineBreakMode))) {
    pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
  }
  pango_layout_set_wrap(layout.get(), o.lineBreakMode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR
                                                                                 : PANGO_WRAP_WORD_CHAR);
  PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
  if (o.lineBreakMode == LineBreakMode::TruncateHead) ellipsize = PANGO_ELLIPSIZE_START;
  else if (o.lineBreakMode == LineBreakMode::TruncateMiddle) ellipsize = PANGO_ELLIPSIZE_MIDDLE;
  else if (o.lineBreakMode == LineBreakMode::TruncateTail) ellipsize = PANGO_ELLIPSIZE_END;
  if (width > 0) {
    if (o.numberOfLines > 0) {
      // Pango limits lines only while ellipsizing; several lines end with an ellipsis.
      if (o.numberOfLines > 1) ellipsize = PANGO_ELLIPSIZE_END;
      if (ellipsize != PANGO_ELLIPSIZE_NONE) {
        pango_layout_set_ellipsize(layout.get(), ellipsize);
        pango_layout_set_height(layout.get(), -o.numberOfLines);
      }
    } else if (o.within.height > 0) {
      pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
      pango_layout_set_height(layout.get(), static_cast<int>(o.within.height * PANGO_SCALE));
    }
  }
  switch (o.alignment) {
    case TextAlignment::Center: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER); break;
    case TextAlignment::Right: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT); break;
    case TextAlignment::Justified:
      pango_layout_set_justify(layout.get(), TRUE);
      pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
      break;
    default: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT); break;
  }
  return layout;
}

Size logicalSize(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return {logical.width / double(PANGO_SCALE), logical.height / double(PANGO_SCALE)};
}

// The icon font: each private-use character is one square glyph of the font's size.
Size iconSize(const std::string& text, const Font& font) {
  const auto n = text::codePoints(text).size();
  if (n == 0) return {0, 0};
  return {font.pointSize() * double(n), font.pointSize()};
}

RsvgHandle* iconSheet() {
  static RsvgHandle* handle = [] {
    GError* error = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_file(detail::FontEngine::shared().iconFontPath().c_str(), &error);
    if (error) g_error_free(error);
    return h;
  }();
  return handle;
}

void drawIcons(cairo_t* cr, const std::string& text, const Font& font, const Color& color,
               const Rect& rect, TextAlignment alignment) {
  const Size size = iconSize(text, font);
  double x = rect.x();
  if (alignment == TextAlignment::Center) x += (rect.width() - size.width) / 2;
  else if (alignment == TextAlignment::Right) x += rect.width() - size.width;
  const double y = rect.y() + (rect.height() - size.height) / 2;
  RsvgHandle* sheet = iconSheet();
  if (!sheet) return;
  for (char32_t cp : text::codePoints(text)) {
    char id[16];
    std::snprintf(id, sizeof id, "#u%04X", static_cast<unsigned>(cp));
    cairo_push_group(cr);
    RsvgRectangle viewport{x, y, font.pointSize(), font.pointSize()};
    rsvg_handle_render_layer(sheet, cr, id, &viewport, nullptr);
    cairo_pattern_t* mask = cairo_pop_group(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
    x += font.pointSize();
  }
}

}  // namespace

Size TextLayout::measure(const std::string& text, const Font& font, const Options& options) {
  return measure(AttributedString(text), font, options);
}

Size TextLayout::measure(const AttributedString& text, const Font& font, const Options& options) {
  if (text.string().empty()) return {0, 0};
  if (font.isIconFont()) {
    Size s = iconSize(text.string(), font);
    if (options.within.width > 0) s.width = std::min(s.width, options.within.width);
    return s;
  }
  auto layout = makeLayout(text, font, options, 0);
  Size s = logicalSize(layout.get());
  if (options.within.height > 0) s.height = std::min(s.height, options.within.height);
  return s;
}

double TextLayout::singleLineWidth(const std::string& text, const Font& font) {
  Options o;
  o.numberOfLines = 1;
  o.lineBreakMode = LineBreakMode::Clip;
  return measure(text, font, o).width;
}

int TextLayout::lineCount(const std::string& text, const Font& font, double width) {
  if (text.empty()) return 0;
  if (font.isIconFont()) return 1;
  Options o;
  o.within = {width, 0};
  auto layout = makeLayout(AttributedString(text), font, o, 0);
  return pango_layout_get_line_count(layout.get());
}

void TextLayout::draw(cairo_t* cr, const AttributedString& text, const Font& font, const Color& color,
                      const Rect& rect, const Options& options, bool centerVertically) {
  if (text.string().empty()) return;
  auto record = [&](const Rect& r) {
    auto* log = detail::drawLog();
    if (!log) return;
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &sx, &sy);
    DrawnRun run;
    run.text = text.string();
    run.fontName = font.fontName();
    run.pointSize = font.pointSize();
    run.color = color;
    if (!text.runs().empty() && text.runs().front().attributes.foregroundColor) {
      run.color = *text.runs().front().attributes.foregroundColor;
    }
    if (!text.runs().empty() && text.runs().front().attributes.font) {
      run.fontName = text.runs().front().attributes.font->fontName();
      run.pointSize = text.runs().front().attributes.font->pointSize();
    }
    run.rect = Rect(std::min(x0, x1) / sx, std::min(y0, y1) / sy, std::abs(x1 - x0) / sx, std::abs(y1 - y0) / sy);
    log->push_back(run);
  };
  cairo_save(cr);
  cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
  cairo_clip(cr);
  if (font.isIconFont()) {
    drawIcons(cr, text.string(), font, color, rect, options.alignment);
    const Size s = iconSize(text.string(), font);
    record(Rect(rect.x(), rect.y() + (rect.height() - s.height) / 2, s.width, s.height));
    cairo_restore(cr);
    return;
  }
  Options o = options;
  if (o.numberOfLines == 0 && o.within.height <= 0) o.within.height = rect.height();
  const bool manualAlign = o.numberOfLines == 1 && !truncating(o.lineBreakMode);
  auto layout = makeLayout(text, font, o, manualAlign ? 0 : rect.width());
  const Size s = logicalSize(layout.get());
  double x = rect.x();
  if (manualAlign) {
    if (o.alignment == TextAlignment::Center) x += (rect.width() - s.width) / 2;
    else if (o.alignment == TextAlignment::Right) x += rect.width() - s.width;
  }
  double y = rect.y();
  if (centerVertically) y += (rect.height() - s.height) / 2;
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout.get());
  PangoRectangle ink;
  pango_layout_get_extents(layout.get(), nullptr, &ink);
  record(Rect(x + ink.x / double(PANGO_SCALE), y + ink.y / double(PANGO_SCALE),
              ink.width / double(PANGO_SCALE), ink.height / double(PANGO_SCALE)));
  cairo_restore(cr);
}

}  // namespace ui
