#include "platform/ui/TextLayout.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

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

// The byte offsets of the runs' ends, found in one pass over the text (runs hold UTF-16 ranges).
std::vector<std::pair<std::size_t, std::size_t>> runBytes(const AttributedString& text) {
  std::vector<std::size_t> points;
  for (const auto& run : text.runs()) {
    points.push_back(run.location);
    points.push_back(run.location + run.length);
  }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  const std::string& s = text.string();
  std::vector<std::size_t> bytes(points.size(), s.size());
  std::size_t units = 0, i = 0, k = 0;
  while (k < points.size()) {
    if (units >= points[k] || i >= s.size()) {
      bytes[k++] = std::min(i, s.size());
      continue;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    units += n == 4 ? 2 : 1;
    i += n;
  }
  auto at = [&](std::size_t unit) {
    return bytes[static_cast<std::size_t>(std::lower_bound(points.begin(), points.end(), unit) - points.begin())];
  };
  std::vector<std::pair<std::size_t, std::size_t>> out;
  out.reserve(text.runs().size());
  for (const auto& run : text.runs()) out.emplace_back(at(run.location), at(run.location + run.length));
  return out;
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

void addIconShapes(PangoAttrList* attrs, std::string_view s, std::size_t from, std::size_t to, double size) {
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

std::atomic<std::uint64_t> laidOutLayouts{0};
std::atomic<std::uint64_t> laidOutBytes{0};
std::atomic<std::size_t> largestLayout{0};

// A Pango layout of the bytes [from, to) of the text; `bytes` holds the byte ranges of the text's
// runs (runBytes()). Without `hyphens`, a line broken inside a word gains no hyphen.
LayoutPtr makeLayout(const AttributedString& text, const std::vector<std::pair<std::size_t, std::size_t>>& bytes,
                     std::size_t from, std::size_t to, const Font& font, const TextLayout::Options& o,
                     double drawWidth, bool hyphens = true) {
  auto& engine = detail::FontEngine::shared();
  static const bool shapes = [&] {
    pango_cairo_context_set_shape_renderer(engine.context(), drawIconShape, nullptr, nullptr);
    return true;
  }();
  (void)shapes;
  LayoutPtr layout(pango_layout_new(engine.context()));
  const std::string_view s = std::string_view(text.string()).substr(from, to - from);
  pango_layout_set_text(layout.get(), s.data(), static_cast<int>(s.size()));
  ++laidOutLayouts;
  laidOutBytes += s.size();
  for (std::size_t largest = largestLayout; s.size() > largest && !largestLayout.compare_exchange_weak(largest, s.size());) {
  }
  if (PangoFontDescription* desc = engine.describe(detail::resolvedFaceName(font.fontName()), font.pointSize())) {
    pango_layout_set_font_description(layout.get(), desc);
    pango_font_description_free(desc);
  }
  PangoAttrList* attrs = pango_attr_list_new();
  for (std::size_t r = 0; r < text.runs().size(); ++r) {
    const auto& run = text.runs()[r];
    const std::size_t runFrom = std::max(bytes[r].first, from), runTo = std::min(bytes[r].second, to);
    if (runFrom >= runTo) continue;
    const auto start = static_cast<guint>(runFrom - from);
    const auto end = static_cast<guint>(runTo - from);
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
  if (!hyphens) {
    PangoAttribute* a = pango_attr_insert_hyphens_new(FALSE);
    a->start_index = 0;
    a->end_index = static_cast<guint>(s.size());
    pango_attr_list_insert(attrs, a);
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

LayoutPtr makeLayout(const AttributedString& text, const Font& font, const TextLayout::Options& o,
                     double drawWidth) {
  return makeLayout(text, runBytes(text), 0, text.string().size(), font, o, drawWidth);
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

// Text of many lines is laid out a block at a time, each block its own Pango layout of at most
// this many bytes. Pango's work on one paragraph grows faster than its length (far faster in a run
// it must break inside words), and a label needs to lay out again only the blocks it shows once
// it knows their heights. Shorter text is laid out whole.
constexpr std::size_t kBlockBytes = 2048;

struct Block {
  std::size_t from = 0, to = 0;  // bytes of the text
  // Cut from a paragraph with no space in the bound: laid out a character at a time (Pango's
  // word wrapping shapes the rest of such a run again for every line it breaks).
  bool unbroken = false;
  int width = 0, height = 0;  // Pango units
};

bool inBlocks(const AttributedString& text, const Font& font, const TextLayout::Options& o, double width) {
  return width > 0 && o.numberOfLines == 0 && !font.isIconFont() && text.string().size() > kBlockBytes;
}

// Where a paragraph separator (\n, \r, \r\n, U+2029) ends that has its first byte at s[i], or 0.
std::size_t separatorEnd(std::string_view s, std::size_t i) {
  if (s[i] == '\n') return i + 1;
  if (s[i] == '\r') return i + 1 < s.size() && s[i + 1] == '\n' ? i + 2 : i + 1;
  if (s.compare(i, 3, "\u2029") == 0) return i + 3;
  return 0;
}

// Cuts the text into blocks of at most kBlockBytes: between paragraphs where one ends within the
// bound (the separator belongs to neither block, and stacking the blocks' lines gives the text's
// lines); otherwise after the last space of the bound's second half, or at the last character
// boundary of the bound (a paragraph that long starts a new line there).
std::vector<Block> cutIntoBlocks(std::string_view s) {
  std::vector<Block> out;
  std::size_t start = 0;
  while (start < s.size()) {
    if (s.size() - start <= kBlockBytes) {
      out.push_back({start, s.size()});
      break;
    }
    const std::size_t limit = start + kBlockBytes;
    std::size_t cut = 0, next = 0;
    for (std::size_t i = limit; i-- > start + 1;) {
      // A separator that leaves text after it (a last empty paragraph stays with its block).
      std::size_t end = separatorEnd(s, i);
      if (end && s[i] == '\n' && s[i - 1] == '\r') end = 0;  // the middle of a \r\n
      if (end && end < s.size()) {
        cut = i;
        next = end;
        break;
      }
    }
    if (!cut) {
      for (std::size_t i = limit; i-- > start + kBlockBytes / 2;) {
        if (s[i] == ' ') {
          cut = next = i + 1;
          break;
        }
      }
    }
    bool unbroken = false;
    if (!cut) {
      cut = limit;
      while (cut > start + 1 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
      next = cut;
      unbroken = true;
    }
    out.push_back({start, cut, unbroken});
    start = next;
  }
  return out;
}

// The options a block is laid out with: as many lines as it needs at the width.
TextLayout::Options blockOptions(const TextLayout::Options& o) {
  TextLayout::Options b;
  b.lineBreakMode = o.lineBreakMode == LineBreakMode::CharWrap ? LineBreakMode::CharWrap : LineBreakMode::WordWrap;
  b.alignment = o.alignment;
  return b;
}

// A block's layout; `height` (points) limits it, ending its last line shown with an ellipsis.
LayoutPtr blockLayout(const AttributedString& text, const std::vector<std::pair<std::size_t, std::size_t>>& bytes,
                      const Block& block, const Font& font, const TextLayout::Options& o, double width,
                      double height = 0) {
  TextLayout::Options b = blockOptions(o);
  if (block.unbroken) b.lineBreakMode = LineBreakMode::CharWrap;
  b.within.height = height;
  return makeLayout(text, bytes, block.from, block.to, font, b, width, !block.unbroken);
}

// The blocks of a text measured at a width. The last few are kept: a label is measured for its
// size and then drawn at the same width, and only the blocks it shows are laid out again.
struct MeasuredBlocks {
  AttributedString text;
  std::string fontName;
  double pointSize = 0;
  double width = 0;
  bool charWrap = false;
  TextAlignment alignment = TextAlignment::Left;
  std::vector<Block> blocks;
};

std::shared_ptr<const MeasuredBlocks> measuredBlocks(const AttributedString& text, const Font& font,
                                                     const TextLayout::Options& o, double width) {
  static std::mutex mutex;
  static std::vector<std::shared_ptr<const MeasuredBlocks>> kept;  // most recent first
  constexpr std::size_t kKept = 4;
  const TextLayout::Options b = blockOptions(o);
  const bool charWrap = b.lineBreakMode == LineBreakMode::CharWrap;
  auto matches = [&](const MeasuredBlocks& m) {
    return m.width == width && m.charWrap == charWrap && m.alignment == b.alignment &&
           m.pointSize == font.pointSize() && m.fontName == font.fontName() && m.text == text;
  };
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (!matches(*kept[i])) continue;
      auto found = kept[i];
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
      kept.insert(kept.begin(), found);
      return found;
    }
  }
  auto measured = std::make_shared<MeasuredBlocks>();
  measured->text = text;
  measured->fontName = font.fontName();
  measured->pointSize = font.pointSize();
  measured->width = width;
  measured->charWrap = charWrap;
  measured->alignment = b.alignment;
  measured->blocks = cutIntoBlocks(text.string());
  const auto bytes = runBytes(text);
  // Blocks of the same bytes under the same runs are laid out once (text repeated at length, such
  // as a run of one character pair, would otherwise be shaped again for every block).
  std::unordered_map<std::string, std::pair<int, int>> sizes;
  const std::string_view s = text.string();
  for (auto& block : measured->blocks) {
    std::string key(s.substr(block.from, block.to - block.from));
    key += block.unbroken ? '\1' : '\0';
    for (std::size_t r = 0; r < bytes.size(); ++r) {
      const std::size_t a = std::max(bytes[r].first, block.from), z = std::min(bytes[r].second, block.to);
      if (a >= z) continue;
      for (std::size_t v : {r, a - block.from, z - block.from}) key.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    auto [at, made] = sizes.try_emplace(std::move(key));
    if (made) {
      auto layout = blockLayout(text, bytes, block, font, o, width);
      PangoRectangle logical;
      pango_layout_get_extents(layout.get(), nullptr, &logical);
      at->second = {logical.width, logical.height};
    }
    block.width = at->second.first;
    block.height = at->second.second;
  }
  std::lock_guard<std::mutex> lock(mutex);
  kept.insert(kept.begin(), measured);
  if (kept.size() > kKept) kept.pop_back();
  return measured;
}

Size blocksSize(const MeasuredBlocks& m) {
  int width = 0;
  long long height = 0;
  for (const auto& block : m.blocks) {
    width = std::max(width, block.width);
    height += block.height;
  }
  return {width / double(PANGO_SCALE), static_cast<double>(height) / PANGO_SCALE};
}

// Draws text of many lines a block at a time at the top of `rect` (or centred in it): only the
// blocks within the clip are laid out again, and where the text is taller than the rect the block
// at its bottom ends with an ellipsis and those below it are left out, as one layout would be.
template <typename Record>
void drawBlocks(cairo_t* cr, const AttributedString& text, const Font& font, const Color& color, const Rect& rect,
                const TextLayout::Options& o, bool centerVertically, const Record& record) {
  const auto measured = measuredBlocks(text, font, o, rect.width());
  const auto& blocks = measured->blocks;
  const auto bytes = runBytes(text);
  const long long limit = std::llround(rect.height() * PANGO_SCALE);
  // The tops of the blocks shown (Pango units), and the last one cut to the rect.
  std::vector<long long> tops;
  long long shown = 0;
  LayoutPtr cut;
  for (const auto& block : blocks) {
    if (shown >= limit && !tops.empty()) break;
    tops.push_back(shown);
    if (shown + block.height > limit) {
      cut = blockLayout(text, bytes, block, font, o, rect.width(), static_cast<double>(limit - shown) / PANGO_SCALE);
      PangoRectangle logical;
      pango_layout_get_extents(cut.get(), nullptr, &logical);
      shown += logical.height;
      break;
    }
    shown += block.height;
  }
  double clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
  cairo_clip_extents(cr, &clipX0, &clipY0, &clipX1, &clipY1);
  double y = rect.y();
  if (centerVertically) y += (rect.height() - static_cast<double>(shown) / PANGO_SCALE) / 2;
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  std::optional<Rect> drawn;
  for (std::size_t i = 0; i < tops.size(); ++i) {
    const bool last = i + 1 == tops.size() && cut;
    const double top = y + static_cast<double>(tops[i]) / PANGO_SCALE;
    const double height = (last ? static_cast<double>(shown - tops[i]) : blocks[i].height) / PANGO_SCALE;
    if (top + height < clipY0 || top > clipY1) continue;
    LayoutPtr layout = last ? std::move(cut) : blockLayout(text, bytes, blocks[i], font, o, rect.width());
    cairo_move_to(cr, rect.x(), top);
    pango_cairo_show_layout(cr, layout.get());
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    const Rect r(rect.x() + logical.x / double(PANGO_SCALE), top + logical.y / double(PANGO_SCALE),
                 logical.width / double(PANGO_SCALE), logical.height / double(PANGO_SCALE));
    drawn = drawn ? drawn->unionWith(r) : r;
  }
  record(drawn.value_or(Rect(rect.x(), y, 0, 0)));
}

}  // namespace

TextLayout::Work TextLayout::work() { return {laidOutLayouts, laidOutBytes, largestLayout}; }

void TextLayout::resetWork() {
  laidOutLayouts = 0;
  laidOutBytes = 0;
  largestLayout = 0;
}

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
  const Options laidOut = afterToken(options, !(shown == text));
  if (laidOut.within.height <= 0 && inBlocks(shown, font, laidOut, laidOut.within.width)) {
    return blocksSize(*measuredBlocks(shown, font, laidOut, laidOut.within.width));
  }
  auto layout = makeLayout(shown, font, laidOut, 0);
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

namespace {
// The byte offset in the text of a UTF-16 offset (the end for one past it).
std::size_t byteOffsetOf(const std::string& text, std::size_t utf16) {
  std::size_t bytes = 0, units = 0;
  while (bytes < text.size() && units < utf16) {
    const auto c = static_cast<unsigned char>(text[bytes]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    units += n == 4 ? 2 : 1;
    bytes = std::min(text.size(), bytes + n);
  }
  return bytes;
}

// The layout the caret is measured on: as the text is drawn, with no limit of height.
LayoutPtr caretLayout(const std::string& text, const Font& font, TextLayout::Options options) {
  options.within.height = 0;
  options.numberOfLines = 0;
  options.truncationToken.reset();
  return makeLayout(AttributedString(text), font, options, 0);
}
}  // namespace

Rect TextLayout::caretRect(const std::string& text, const Font& font, const Options& options, std::size_t offset,
                           CaretAffinity affinity) {
  auto layout = caretLayout(text, font, options);
  const std::size_t byte = byteOffsetOf(text, offset);
  // A character's rect starts at its leading edge and is as wide as it, negative right to left:
  // the edge of the character the caret belongs to. Within one direction both edges are the
  // place Pango's strong cursor gives.
  PangoRectangle character;
  if (affinity == CaretAffinity::Backward && byte > 0) {
    const auto before = static_cast<int>(g_utf8_prev_char(text.c_str() + byte) - text.c_str());
    pango_layout_index_to_pos(layout.get(), before, &character);
    return {(character.x + character.width) / double(PANGO_SCALE), character.y / double(PANGO_SCALE), 0,
            character.height / double(PANGO_SCALE)};
  }
  if (affinity == CaretAffinity::Forward && byte < text.size()) {
    pango_layout_index_to_pos(layout.get(), static_cast<int>(byte), &character);
    return {character.x / double(PANGO_SCALE), character.y / double(PANGO_SCALE), 0, character.height / double(PANGO_SCALE)};
  }
  PangoRectangle strong;
  pango_layout_get_cursor_pos(layout.get(), static_cast<int>(byte), &strong, nullptr);
  return {strong.x / double(PANGO_SCALE), strong.y / double(PANGO_SCALE), 0, strong.height / double(PANGO_SCALE)};
}

std::size_t TextLayout::offsetAt(const std::string& text, const Font& font, const Options& options, Point point) {
  return placeAt(text, font, options, point).offset;
}

TextLayout::Place TextLayout::placeAt(const std::string& text, const Font& font, const Options& options, Point point) {
  if (text.empty()) return {};
  auto layout = caretLayout(text, font, options);
  int index = 0, trailing = 0;
  pango_layout_xy_to_index(layout.get(), static_cast<int>(std::lround(point.x * PANGO_SCALE)),
                           static_cast<int>(std::lround(point.y * PANGO_SCALE)), &index, &trailing);
  std::size_t byte = std::min(static_cast<std::size_t>(std::max(index, 0)), text.size());
  // Past the middle of a character: the place after it, unless that place is where the next line
  // starts (beside a wrapped line), where the caret would be drawn on that next line.
  std::size_t after = byte;
  for (; trailing > 0 && after < text.size(); --trailing) {
    after = static_cast<std::size_t>(g_utf8_next_char(text.c_str() + after) - text.c_str());
  }
  if (after != byte) {
    auto lineOf = [&](std::size_t at) {
      int line = 0, x = 0;
      pango_layout_index_to_line_x(layout.get(), static_cast<int>(at), FALSE, &line, &x);
      return line;
    };
    if (after >= text.size() || lineOf(after) == lineOf(byte)) {
      // After the character clicked: the place belongs to it.
      return {text::utf16Length(std::string_view(text).substr(0, after)), CaretAffinity::Backward};
    }
  }
  return {text::utf16Length(std::string_view(text).substr(0, byte)), CaretAffinity::Forward};
}

std::vector<std::size_t> TextLayout::lineStarts(const std::string& text, const Font& font, const Options& options) {
  std::vector<std::size_t> out;
  auto layout = caretLayout(text, font, options);
  for (GSList* l = pango_layout_get_lines_readonly(layout.get()); l; l = l->next) {
    const auto* line = static_cast<PangoLayoutLine*>(l->data);
    const auto start = std::min(static_cast<std::size_t>(line->start_index), text.size());
    out.push_back(text::utf16Length(std::string_view(text).substr(0, start)));
  }
  if (out.empty()) out.push_back(0);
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
  if (inBlocks(text, font, o, rect.width())) {
    drawBlocks(cr, text, font, color, rect, o, centerVertically, record);
    cairo_restore(cr);
    return;
  }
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
