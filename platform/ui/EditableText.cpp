#include "platform/ui/EditableText.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/ui/Text.h"

namespace ui {

namespace {
// The UTF-16 offsets at which characters start, and the end.
std::vector<std::size_t> boundaries(const std::string& utf8) {
  std::vector<std::size_t> out{0};
  std::size_t at = 0;
  for (char32_t cp : text::codePoints(utf8)) {
    at += cp > 0xFFFF ? 2 : 1;
    out.push_back(at);
  }
  return out;
}
}  // namespace

void EditableText::assign(const std::string& t) {
  text = t;
  selection.reset();
  anchor.reset();
  affinity = TextLayout::CaretAffinity::Line;
}

Range EditableText::selectedRange() const {
  const std::size_t n = text::utf16Length(text);
  // Both ends are checked: a huge location with a length that wraps its end past zero is no selection.
  if (selection && selection->location <= n && selection->end() <= n) return *selection;
  return {n, 0};
}

void EditableText::selectAll() {
  selection = Range{0, text::utf16Length(text)};
  anchor = 0;
  affinity = TextLayout::CaretAffinity::Line;
}

std::string EditableText::selectedText() const {
  const Range r = selectedRange();
  return text::toUtf8(text::toUtf16(text).substr(r.location, r.length));
}

std::optional<Range> EditableText::backwardDeletionRange() const {
  const Range r = selectedRange();
  if (r.length > 0) return r;
  const std::string before = text::toUtf8(text::toUtf16(text).substr(0, r.location));
  return text::lastCharacterRange(before);
}

std::optional<Range> EditableText::forwardDeletionRange() const {
  Range r = selectedRange();
  if (r.length > 0) return r;
  const auto marks = boundaries(text);
  auto it = std::upper_bound(marks.begin(), marks.end(), r.location);
  if (it == marks.end()) return std::nullopt;
  r.length = *it - r.location;
  return r;
}

void EditableText::replace(Range range, const std::string& replacement) {
  text = text::replacing(text, range, replacement);
  selection = Range{range.location + text::utf16Length(replacement), 0};
  anchor.reset();
  // The next character typed goes on from the one typed last (or from the one before a deletion).
  affinity = TextLayout::CaretAffinity::Backward;
}

void EditableText::moveCaret(Responder::CaretMove move, bool extend, const LineMove& lineMove) {
  using CaretMove = Responder::CaretMove;
  const auto marks = boundaries(text);
  const std::size_t n = marks.back();
  const Range r = selectedRange();
  std::size_t from = r.location, focus = r.end();
  if (r.length > 0 && anchor && *anchor == r.end()) std::swap(from, focus);
  if (!extend && r.length > 0 && (move == CaretMove::Left || move == CaretMove::Right)) {
    // Without shift an arrow collapses the selection to that side.
    focus = move == CaretMove::Left ? r.location : r.end();
  } else if (move == CaretMove::Left) {
    auto it = std::lower_bound(marks.begin(), marks.end(), focus);
    focus = it == marks.begin() ? 0 : *(it - 1);
  } else if (move == CaretMove::Right) {
    auto it = std::upper_bound(marks.begin(), marks.end(), focus);
    focus = it == marks.end() ? n : *it;
  } else {
    focus = lineMove(move, focus);
  }
  if (!extend) from = focus;
  selection = Range{std::min(from, focus), std::max(from, focus) - std::min(from, focus)};
  anchor = extend ? std::optional<std::size_t>(from) : std::nullopt;
  affinity = TextLayout::CaretAffinity::Line;
}

}  // namespace ui
