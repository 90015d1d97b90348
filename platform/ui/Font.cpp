/*
 * Turns face names and text styles into fonts and measures them through Pango. A font keeps the
 * name it was asked for, so a system name is swapped for the face that draws it only when metrics
 * are taken or a caller asks for the resolved name. Availability is answered from the face table
 * and the files, without starting the font engine. Metrics share one cache that has no lock, so
 * two threads must not measure at once.
 */
#include "platform/ui/Font.h"

#include <pango/pango.h>

#include <map>

#include "platform/ui/FontEngine.h"

namespace ui {

namespace {

constexpr const char* kSystem = ".System";
constexpr const char* kSystemBold = ".System-Bold";

// The system faces are drawn with the application's text faces.
std::string resolved(const std::string& name) {
  if (name == kSystem) return "OpenSans";
  if (name == kSystemBold) return "OpenSans-Bold";
  return name;
}

struct Metrics {
  double ascent = 0;
  double descent = 0;
};

Metrics metricsOf(const std::string& name, double size) {
  // The icon font is an SVG file the engine has no description for, so its split is fixed: at 20
  // pt, 16 above the baseline and 4 below.
  if (name == Font::kIconFontName) return {size * 0.8, size * 0.2};
  // Metrics scale with the size: measure once at 100 pt.
  static std::map<std::string, Metrics> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    Metrics m;
    auto& engine = detail::FontEngine::shared();
    // A name outside the engine's face table gets no description; its metrics are then cached as
    // zeros.
    if (PangoFontDescription* desc = engine.describe(resolved(name), 100)) {
      PangoFontMetrics* pm = pango_context_get_metrics(engine.context(), desc, nullptr);
      m.ascent = pango_font_metrics_get_ascent(pm) / double(PANGO_SCALE);
      m.descent = pango_font_metrics_get_descent(pm) / double(PANGO_SCALE);
      pango_font_metrics_unref(pm);
      pango_font_description_free(desc);
    }
    it = cache.emplace(name, m).first;
  }
  // If the ascent at 100 pt is 106, a 17 pt font gets 106 * 17 / 100 = 18.02.
  return {it->second.ascent * size / 100, it->second.descent * size / 100};
}

}  // namespace

bool Font::isAvailable(const std::string& name) {
  // Only the faces' files are looked at: fontconfig and Pango wait for the first text.
  using detail::FontEngine;
  if (name == kIconFontName) return FontEngine::iconFontAvailable();
  if (name == kSystem || name == kSystemBold) return true;
  // The table is checked first, so an unknown name never sets off the search for font files.
  return FontEngine::face(name) && FontEngine::fileOf(name).has_value();
}

std::optional<Font> Font::named(const std::string& name, double size) {
  if (!isAvailable(name)) return std::nullopt;
  return Font(name, size);
}

Font Font::systemFont(double size) { return Font(kSystem, size); }
Font Font::boldSystemFont(double size) { return Font(kSystemBold, size); }

Font Font::preferredFont(const std::string& textStyle) {
  static const std::map<std::string, std::pair<double, bool>> sizes = {
      {"title1", {28, false}},   {"title2", {22, false}},   {"title3", {20, false}},
      {"headline", {17, true}},  {"body", {17, false}},     {"callout", {16, false}},
      {"subheadline", {15, false}}, {"footnote", {13, false}}, {"caption1", {12, false}},
      {"caption2", {11, false}}};
  auto it = sizes.find(textStyle);
  if (it == sizes.end()) return systemFont(17);
  return it->second.second ? boldSystemFont(it->second.first) : systemFont(it->second.first);
}

std::vector<std::string> Font::knownFaces() {
  return {"OpenSans", "OpenSans-Light", "OpenSans-Semibold", "OpenSans-Bold", "OpenSans-Italic",
          "OpenSansLight-Italic", kIconFontName};
}

double Font::ascender() const { return metricsOf(name_, size_).ascent; }
// Negated because the measured descent is a positive distance; ascender() - descender() thus
// equals lineHeight().
double Font::descender() const { return -metricsOf(name_, size_).descent; }
double Font::lineHeight() const {
  const auto m = metricsOf(name_, size_);
  return m.ascent + m.descent;
}

std::ostream& operator<<(std::ostream& out, const Font& f) {
  return out << f.fontName() << " " << f.pointSize();
}

namespace detail {
// FontEngine::describe returns null for the system names, so they must pass through here first.
std::string resolvedFaceName(const std::string& name) { return resolved(name); }
}  // namespace detail

}  // namespace ui
