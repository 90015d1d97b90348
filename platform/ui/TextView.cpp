#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Touch.h"

namespace ui {

TextView::TextView(const Rect& frame) : ScrollView(frame), font_(Font::systemFont(12)) {
  setBackgroundColor(Color::white());
}

void TextView::setText(const std::string& text) {
  text_ = text;
  selection_.reset();
  anchor_.reset();
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setBounds(const Rect& b) {
  const bool widthChanged = b.width() != bounds().width();
  ScrollView::setBounds(b);
  if (widthChanged) updateContentSize();
}

void TextView::setFrame(const Rect& f) {
  // A new frame changes the bounds without going through setBounds: the text wraps anew.
  const double before = bounds().width();
  ScrollView::setFrame(f);
  if (bounds().width() != before) updateContentSize();
}

void TextView::updateContentSize() {
  const double w = std::max(0.0, bounds().width() - inset_.left - inset_.right - 10);
  TextLayout::Options o;
  o.within = {w, 0};
  const Size s = TextLayout::measure(text_.empty() ? std::string(" ") : text_, font_, o);
  setContentSize({bounds().width(), std::ceil(s.height) + inset_.top + inset_.bottom});
}

Size TextView::sizeThatFits(Size size) const {
  const double width = size.width > 0 && size.width < 1e6 ? size.width : bounds().width();
  TextLayout::Options o;
  o.within = {std::max(0.0, width - inset_.left - inset_.right - 10), 0};
  const Size s = TextLayout::measure(text_.empty() ? std::string(" ") : text_, font_, o);
  return {width, std::ceil(s.height) + inset_.top + inset_.bottom};
}

void TextView::replace(Range range, const std::string& replacement) {
  auto keep = sharedAs<TextView>();
  if (auto d = delegate(); d && !d->shouldChangeTextInRange(*this, range, replacement)) return;
  text_ = text::replacing(text_, range, replacement);
  selection_ = Range{range.location + text::utf16Length(replacement), 0};
  anchor_.reset();
  updateContentSize();
  setNeedsDisplay();
  if (auto d = delegate()) d->textViewDidChange(*this);
  foundation::NotificationCenter::defaultCenter().post(kTextViewTextDidChangeNotification,
                                                       std::static_pointer_cast<View>(keep));
}

Range TextView::selectedRange() const {
  const std::size_t n = text::utf16Length(text_);
  if (selection_ && selection_->end() <= n) return *selection_;
  return {n, 0};
}

void TextView::insertText(const std::string& typed) { replace(selectedRange(), typed); }

void TextView::deleteBackward() {
  Range r = selectedRange();
  if (r.length == 0) {
    const std::string before = text::toUtf8(text::toUtf16(text_).substr(0, r.location));
    auto last = text::lastCharacterRange(before);
    if (!last) return;
    r = *last;
  }
  replace(r, "");
}

namespace {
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

bool TextView::moveCaret(CaretMove move, bool extend) {
  const auto marks = boundaries(text_);
  const std::u16string all = text::toUtf16(text_);
  const std::size_t n = marks.back();
  const Range r = selectedRange();
  std::size_t anchor = r.location, focus = r.end();
  if (r.length > 0 && anchor_ && *anchor_ == r.end()) std::swap(anchor, focus);
  auto lineStart = [&](std::size_t at) {
    const auto p = at == 0 ? std::u16string::npos : all.rfind(u'\n', at - 1);
    return p == std::u16string::npos ? std::size_t{0} : p + 1;
  };
  auto lineEnd = [&](std::size_t at) {
    const auto p = all.find(u'\n', at);
    return p == std::u16string::npos ? n : p;
  };
  if (!extend && r.length > 0 && (move == CaretMove::Left || move == CaretMove::Right)) {
    focus = move == CaretMove::Left ? r.location : r.end();
  } else {
    switch (move) {
      case CaretMove::Left: {
        auto it = std::lower_bound(marks.begin(), marks.end(), focus);
        focus = it == marks.begin() ? 0 : *(it - 1);
        break;
      }
      case CaretMove::Right: {
        auto it = std::upper_bound(marks.begin(), marks.end(), focus);
        focus = it == marks.end() ? n : *it;
        break;
      }
      case CaretMove::LineStart: focus = lineStart(focus); break;
      case CaretMove::LineEnd: focus = lineEnd(focus); break;
      case CaretMove::Up: {
        // The same column of the paragraph above (the start when there is none).
        const std::size_t start = lineStart(focus);
        if (start == 0) { focus = 0; break; }
        const std::size_t above = lineStart(start - 1);
        focus = std::min(above + (focus - start), start - 1);
        break;
      }
      case CaretMove::Down: {
        const std::size_t start = lineStart(focus), end = lineEnd(focus);
        if (end == n) { focus = n; break; }
        focus = std::min(end + 1 + (focus - start), lineEnd(end + 1));
        break;
      }
    }
  }
  if (!extend) anchor = focus;
  selection_ = Range{std::min(anchor, focus), std::max(anchor, focus) - std::min(anchor, focus)};
  anchor_ = extend ? std::optional<std::size_t>(anchor) : std::nullopt;
  setNeedsDisplay();
  return true;
}

void TextView::deleteForward() {
  Range r = selectedRange();
  if (r.length == 0) {
    const auto marks = boundaries(text_);
    auto it = std::upper_bound(marks.begin(), marks.end(), r.location);
    if (it == marks.end()) return;
    r.length = *it - r.location;
  }
  replace(r, "");
}

std::string TextView::selectedText() const {
  const Range r = selectedRange();
  return text::toUtf8(text::toUtf16(text_).substr(r.location, r.length));
}

void TextView::selectAll() {
  selection_ = Range{0, text::utf16Length(text_)};
  anchor_ = 0;
  setNeedsDisplay();
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  auto keep = sharedAs<TextView>();
  if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
  if (!Responder::becomeFirstResponder()) return false;
  editing_ = true;
  setNeedsDisplay();
  if (auto d = delegate()) d->textViewDidBeginEditing(*this);
  return true;
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = sharedAs<TextView>();
  if (!Responder::resignFirstResponder()) return false;
  editing_ = false;
  anchor_.reset();
  setNeedsDisplay();
  if (auto d = delegate()) d->textViewDidEndEditing(*this);
  return true;
}

void TextView::touchesEnded(const Touch&) {
  if (editable_) becomeFirstResponder();
}

void TextView::draw(GraphicsContext& context, const Rect&) {
  const double width = std::max(0.0, bounds().width() - inset_.left - inset_.right - 10);
  const Rect r(inset_.left + 5, inset_.top, width, std::max(0.0, contentSize().height - inset_.top - inset_.bottom));
  const TextAlignment a = alignment_ == TextAlignment::Natural ? TextAlignment::Left : alignment_;
  if (!editing_) {
    if (!text_.empty()) context.drawText(AttributedString(text_), font_, textColor_, r, a, 0, LineBreakMode::WordWrap, false);
    return;
  }
  // Where a place in the text is drawn: the line it ends on (measured with the same width) and
  // how far along that line it is. Left-aligned text; other alignments put the caret at the start.
  const std::u16string all = text::toUtf16(text_);
  const double lh = std::ceil(font_.lineHeight());
  auto placeOf = [&](std::size_t at) {
    const std::u16string before = all.substr(0, at);
    const auto nl = before.rfind(u'\n');
    const std::string line = text::toUtf8(nl == std::u16string::npos ? before : before.substr(nl + 1));
    TextLayout::Options o;
    o.within = {width, 0};
    const double height = TextLayout::measure(text::toUtf8(before) + "|", font_, o).height;
    double x = TextLayout::singleLineWidth(line, font_);
    if (width > 0 && x > width) x = std::fmod(x, width);
    return Point{r.minX() + (a == TextAlignment::Left ? x : 0), r.minY() + std::max(0.0, height - lh)};
  };
  const Range selection = selectedRange();
  if (selection.length > 0) {
    const Point from = placeOf(selection.location), to = placeOf(selection.end());
    if (from.y == to.y) {
      context.fillRect({from.x, from.y, to.x - from.x, lh}, tintColor().withAlpha(0.25));
    } else {
      context.fillRect({from.x, from.y, r.maxX() - from.x, lh}, tintColor().withAlpha(0.25));
      if (to.y - from.y > lh) context.fillRect({r.minX(), from.y + lh, width, to.y - from.y - lh}, tintColor().withAlpha(0.25));
      context.fillRect({r.minX(), to.y, to.x - r.minX(), lh}, tintColor().withAlpha(0.25));
    }
  }
  if (!text_.empty()) context.drawText(AttributedString(text_), font_, textColor_, r, a, 0, LineBreakMode::WordWrap, false);
  if (selection.length == 0) {
    const Point caret = placeOf(selection.end());
    context.fillRect({std::round(caret.x) - 1, caret.y, 2, lh}, tintColor());
  }
}

}  // namespace ui
