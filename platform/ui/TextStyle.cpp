/*
 * Keeps a text as a string plus a list of runs that count in UTF-16 units. The runs stay in order,
 * without gaps or overlaps, and together cover the whole text; an empty text has none. Styling a
 * range splits runs, appending shifts them and cutting out a part clips them, and each step keeps
 * that cover intact.
 */
#include "platform/ui/TextStyle.h"

#include <algorithm>

#include "platform/ui/Text.h"

namespace ui {

AttributedString::AttributedString(std::string text, TextAttributes attributes)
    : text_(std::move(text)) {
  const auto n = text::utf16Length(text_);
  if (n > 0) runs_.push_back({0, n, attributes});
}

std::size_t AttributedString::length() const { return text::utf16Length(text_); }

namespace {

// A style of None counts as unset here, so merging can add or change an underline or strikethrough
// but cannot take one away.
void merge(TextAttributes& into, const TextAttributes& from) {
  if (from.font) into.font = from.font;
  if (from.foregroundColor) into.foregroundColor = from.foregroundColor;
  if (from.backgroundColor) into.backgroundColor = from.backgroundColor;
  if (from.underlineStyle != UnderlineStyle::None) into.underlineStyle = from.underlineStyle;
  if (from.underlineColor) into.underlineColor = from.underlineColor;
  if (from.shadowColor) into.shadowColor = from.shadowColor;
  if (from.strikethroughStyle != UnderlineStyle::None) into.strikethroughStyle = from.strikethroughStyle;
  if (from.strikethroughColor) into.strikethroughColor = from.strikethroughColor;
}

}  // namespace

void AttributedString::addAttributes(const TextAttributes& attributes, std::size_t location,
                                     std::size_t length) {
  const std::size_t total = this->length();
  location = std::min(location, total);
  const std::size_t end = std::min(total, location + length);
  if (end <= location) return;
  std::vector<Run> out;
  for (const auto& run : runs_) {
    const std::size_t rs = run.location, re = run.location + run.length;
    const std::size_t a = std::max(rs, location), b = std::min(re, end);
    if (a >= b) {
      out.push_back(run);
      continue;
    }
    // A run splits into up to three parts and only the middle one takes the new attributes:
    // styling 2 units at 2 in a run of 6 at 0 leaves {0, 2}, {2, 2} and {4, 2}.
    if (rs < a) out.push_back({rs, a - rs, run.attributes});
    Run mid{a, b - a, run.attributes};
    merge(mid.attributes, attributes);
    out.push_back(mid);
    if (b < re) out.push_back({b, re - b, run.attributes});
  }
  runs_ = std::move(out);
}

void AttributedString::append(const AttributedString& other) {
  // Taken before the text grows, since the appended runs count from the old end.
  const std::size_t offset = length();
  text_ += other.text_;
  for (auto run : other.runs_) {
    run.location += offset;
    runs_.push_back(run);
  }
}

AttributedString AttributedString::attributedSubstring(std::size_t location, std::size_t length) const {
  const std::u16string units = text::toUtf16(text_);
  location = std::min(location, units.size());
  // Capping the length first keeps the sum from wrapping around when a caller passes a huge length
  // to mean the rest.
  const std::size_t end = std::min(units.size(), location + std::min(length, units.size()));
  AttributedString out;
  out.text_ = text::toUtf8(std::u16string_view(units).substr(location, end - location));
  for (const auto& run : runs_) {
    const std::size_t a = std::max(run.location, location), b = std::min(run.location + run.length, end);
    if (a < b) out.runs_.push_back({a - location, b - a, run.attributes});
  }
  return out;
}

TextAttributes AttributedString::attributesAt(std::size_t index) const {
  for (const auto& run : runs_) {
    if (index >= run.location && index < run.location + run.length) return run.attributes;
  }
  // Reached for an index at or past the end.
  return {};
}

}  // namespace ui
