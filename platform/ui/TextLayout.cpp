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

RsvgHandle* iconSheet();
void paintIcon(cairo_t* cr, char32_t cp, double x, double y, double size);

// Icon-font characters inside attributed text are shapes of the icon's size; Pango calls this
// with the current point on the baseline and the run's colour as the source.
void drawIconShape(cairo_t* cr, PangoAttrShape* attr, gboolean doPath, gpointer) {
  if (doPath) return;
  double x = 0, y = 0;
  cairo_get_current_point(cr, &x, &y);
  const double size = attr->logical_rect.width / double(PANGO_SCALE);
  paintIcon(cr, static_cast<char32_t>(GPOINTER_TO_UINT(attr->data)), x,
            y + attr->logical_rect.y / double(PANGO_SCALE), size);
}

constexpr double kIconAscent = 0.8;  // as Font's metrics of the icon font

void addIconShapes(PangoAttrList* attrs, const std::string& s, std::size_t from, std::size_t to, double size) {
  const int units = static_cast<int>(std::lround(size * PANGO_SCALE));
  PangoRectangle rect{0, -static_cast<int>(std::lround(size * kIconAscent * PANGO_SCALE)), units, units};
  std::size_t i = from;
  while (i < to) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    const char32_t cp = text::codePoints(s.substr(i, n)).front();
    if (cp != '\n' && cp != ' ') {
      PangoAttribute* a = pango_attr_shape_new_with_data(&rect, &rect, GUINT_TO_POINTER(static_cast<guint>(cp)),
                                                         nullptr, nullptr);
      a->start_index = static_cast<guint>(i);
      a->end_index = static_cast<guint>(std::min(to, i + n));
      pango_attr_list_insert(attrs, a);
    }
    i += n;
  }
}

LayoutPtr makeLayout(const AttributedString& text, const Font& font, const TextLayout::Options& o,
                     double drawWidth) {
  auto& engine = detail::FontEngine::shared();
  static const bool shapes = [&] {
    pango_cairo_context_set_shape_renderer(engine.context(), drawIconShape, nullptr, nullptr);
    return true;
  }();
  (void)shapes;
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
    if (at.font && at.font->isIconFont()) {
      addIconShapes(attrs, s, start, end, at.font->pointSize());
    } else if (at.font) {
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
    if (at.strikethroughStyle != UnderlineStyle::None) {
      add(pango_attr_strikethrough_new(TRUE));
      if (at.strikethroughColor) {
        add(pango_attr_strikethrough_color_new(channel(at.strikethroughColor->red),
                                               channel(at.strikethroughColor->green),
                                               channel(at.strikethroughColor->blue)));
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
    detail::FontEngine::shared().useOnThisThread();
    GError* error = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_file(detail::FontEngine::iconFontPath().c_str(), &error);
    if (error) g_error_free(error);
    return h;
  }();
  return handle;
}

// Paints the icon of `cp` in a square at (x, y) with the current source.
void paintIcon(cairo_t* cr, char32_t cp, double x, double y, double size) {
  RsvgHandle* sheet = iconSheet();
  if (!sheet) return;
  char id[16];
  std::snprintf(id, sizeof id, "#u%04X", static_cast<unsigned>(cp));
  cairo_pattern_t* colour = cairo_pattern_reference(cairo_get_source(cr));
  cairo_push_group(cr);
  RsvgRectangle viewport{x, y, size, size};
  rsvg_handle_render_layer(sheet, cr, id, &viewport, nullptr);
  cairo_pattern_t* mask = cairo_pop_group(cr);
  cairo_set_source(cr, colour);
  cairo_mask(cr, mask);
  cairo_pattern_destroy(mask);
  cairo_pattern_destroy(colour);
}

void drawIcons(cairo_t* cr, const std::string& text, const Font& font, const Color& color,
               const Rect& rect, TextAlignment alignment) {
  const Size size = iconSize(text, font);
  double x = rect.x();
  if (alignment == TextAlignment::Center) x += (rect.width() - size.width) / 2;
  else if (alignment == TextAlignment::Right) x += rect.width() - size.width;
  const double y = rect.y() + (rect.height() - size.height) / 2;
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  for (char32_t cp : text::codePoints(text)) {
    paintIcon(cr, cp, x, y, font.pointSize());
    x += font.pointSize();
  }
}

bool isBreakingSpace(char16_t c) { return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r'; }

// The text cut so that it ends with the token within the line limit, or the text when it fits.
AttributedString withTruncationToken(const AttributedString& text, const Font& font,
                                     const TextLayout::Options& o, double width) {
  if (!o.truncationToken || o.truncationToken->string().empty() || o.numberOfLines <= 0 || width <= 0 ||
      font.isIconFont() || text.string().empty()) {
    return text;
  }
  TextLayout::Options wrapping;
  wrapping.within = {width, 0};
  wrapping.lineBreakMode = o.lineBreakMode == LineBreakMode::CharWrap ? LineBreakMode::CharWrap
                                                                      : LineBreakMode::WordWrap;
  wrapping.alignment = o.alignment;
  auto fits = [&](const AttributedString& t, int* firstHiddenByte = nullptr) {
    auto layout = makeLayout(t, font, wrapping, width);
    const int count = pango_layout_get_line_count(layout.get());
    if (firstHiddenByte && count > o.numberOfLines) {
      *firstHiddenByte = pango_layout_get_line_readonly(layout.get(), o.numberOfLines)->start_index;
    }
    return count <= o.numberOfLines;
  };
  int hiddenByte = 0;
  if (fits(text, &hiddenByte)) return text;
  const std::u16string units = text::toUtf16(text.string());
  // Cut only between characters, and never after more than the lines could show.
  const std::size_t limit = text::utf16Length(std::string_view(text.string()).substr(0, hiddenByte));
  std::vector<std::size_t> cuts{0};
  for (std::size_t i = 0; i < limit; ++i) {
    if (units[i] >= 0xD800 && units[i] < 0xDC00) continue;
    cuts.push_back(i + 1);
  }
  auto candidate = [&](std::size_t cut) {
    while (cut > 0 && isBreakingSpace(units[cut - 1])) --cut;
    AttributedString out = text.attributedSubstring(0, cut);
    out.append(*o.truncationToken);
    return out;
  };
  std::size_t lo = 0, hi = cuts.size() - 1;  // cuts[lo] fits (only the token, at worst)
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    if (fits(candidate(cuts[mid]))) lo = mid;
    else hi = mid - 1;
  }
  return candidate(cuts[lo]);
}

// Options for laying out text that the token already cut to its lines.
TextLayout::Options afterToken(TextLayout::Options o, bool cut) {
  if (cut) {
    o.numberOfLines = 0;
    o.lineBreakMode = o.lineBreakMode == LineBreakMode::CharWrap ? LineBreakMode::CharWrap : LineBreakMode::WordWrap;
  }
  o.truncationToken.reset();
  return o;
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
  const AttributedString shown = withTruncationToken(text, font, options, options.within.width);
  auto layout = makeLayout(shown, font, afterToken(options, !(shown == text)), 0);
  Size s = logicalSize(layout.get());
  if (options.within.height > 0) s.height = std::min(s.height, options.within.height);
  return s;
}

AttributedString TextLayout::displayed(const AttributedString& text, const Font& font, const Options& options) {
  return withTruncationToken(text, font, options, options.within.width);
}

std::vector<std::string> TextLayout::lines(const AttributedString& text, const Font& font, const Options& options) {
  std::vector<std::string> out;
  if (text.string().empty()) return out;
  if (font.isIconFont()) return {text.string()};
  const AttributedString shown = withTruncationToken(text, font, options, options.within.width);
  auto layout = makeLayout(shown, font, afterToken(options, !(shown == text)), 0);
  const std::string& s = shown.string();
  for (GSList* l = pango_layout_get_lines_readonly(layout.get()); l; l = l->next) {
    const auto* line = static_cast<PangoLayoutLine*>(l->data);
    const auto start = static_cast<std::size_t>(line->start_index);
    out.push_back(s.substr(std::min(start, s.size()), static_cast<std::size_t>(line->length)));
  }
  return out;
}

std::vector<std::string> TextLayout::families(const AttributedString& text, const Font& font) {
  std::vector<std::string> out;
  if (text.string().empty() || font.isIconFont()) return out;
  auto layout = makeLayout(text, font, Options{}, 0);
  PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (!run || !run->item->analysis.font) continue;
    PangoFontDescription* d = pango_font_describe(run->item->analysis.font);
    const char* family = pango_font_description_get_family(d);
    if (family && std::find(out.begin(), out.end(), family) == out.end()) out.emplace_back(family);
    pango_font_description_free(d);
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  return out;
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

void TextLayout::draw(cairo_t* cr, const AttributedString& original, const Font& font, const Color& color,
                      const Rect& rect, const Options& options, bool centerVertically) {
  if (original.string().empty()) return;
  const AttributedString text = withTruncationToken(original, font, options, rect.width());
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
  Options o = afterToken(options, !(text == original));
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
