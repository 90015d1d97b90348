#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>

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
  edit_.assign(text);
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
  const Size s = TextLayout::measure(edit_.text.empty() ? std::string(" ") : edit_.text, font_, o);
  setContentSize({bounds().width(), std::ceil(s.height) + inset_.top + inset_.bottom});
}

Size TextView::sizeThatFits(Size size) const {
  const double width = size.width > 0 && size.width < 1e6 ? size.width : bounds().width();
  TextLayout::Options o;
  o.within = {std::max(0.0, width - inset_.left - inset_.right - 10), 0};
  const Size s = TextLayout::measure(edit_.text.empty() ? std::string(" ") : edit_.text, font_, o);
  return {width, std::ceil(s.height) + inset_.top + inset_.bottom};
}

void TextView::replace(Range range, const std::string& replacement) {
  auto keep = sharedAs<TextView>();
  if (auto d = delegate(); d && !d->shouldChangeTextInRange(*this, range, replacement)) return;
  edit_.replace(range, replacement);
  updateContentSize();
  setNeedsDisplay();
  if (auto d = delegate()) d->textViewDidChange(*this);
  foundation::NotificationCenter::defaultCenter().post(kTextViewTextDidChangeNotification,
                                                       std::static_pointer_cast<View>(keep));
}

Range TextView::selectedRange() const { return edit_.selectedRange(); }

void TextView::insertText(const std::string& typed) { replace(selectedRange(), typed); }

void TextView::deleteBackward() {
  if (auto r = edit_.backwardDeletionRange()) replace(*r, "");
}

bool TextView::moveCaret(CaretMove move, bool extend) {
  const std::u16string all = text::toUtf16(edit_.text);
  const std::size_t n = all.size();
  auto lineStart = [&](std::size_t at) {
    const auto p = at == 0 ? std::u16string::npos : all.rfind(u'\n', at - 1);
    return p == std::u16string::npos ? std::size_t{0} : p + 1;
  };
  auto lineEnd = [&](std::size_t at) {
    const auto p = all.find(u'\n', at);
    return p == std::u16string::npos ? n : p;
  };
  edit_.moveCaret(move, extend, [&](CaretMove m, std::size_t focus) -> std::size_t {
    switch (m) {
      case CaretMove::LineStart: return lineStart(focus);
      case CaretMove::LineEnd: return lineEnd(focus);
      case CaretMove::Up: {
        // The same column of the paragraph above (the start when there is none).
        const std::size_t start = lineStart(focus);
        if (start == 0) return 0;
        const std::size_t above = lineStart(start - 1);
        return std::min(above + (focus - start), start - 1);
      }
      case CaretMove::Down: {
        const std::size_t start = lineStart(focus), end = lineEnd(focus);
        if (end == n) return n;
        return std::min(end + 1 + (focus - start), lineEnd(end + 1));
      }
      case CaretMove::Left:
      case CaretMove::Right: break;
    }
    return focus;
  });
  setNeedsDisplay();
  return true;
}

void TextView::deleteForward() {
  if (auto r = edit_.forwardDeletionRange()) replace(*r, "");
}

std::string TextView::selectedText() const { return edit_.selectedText(); }

void TextView::selectAll() {
  edit_.selectAll();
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
  edit_.anchor.reset();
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
    if (!edit_.text.empty()) context.drawText(AttributedString(edit_.text), font_, textColor_, r, a, 0, LineBreakMode::WordWrap, false);
    return;
  }
  // Where a place in the text is drawn: the line it ends on (measured with the same width) and
  // how far along that line it is. Left-aligned text; other alignments put the caret at the start.
  const std::u16string all = text::toUtf16(edit_.text);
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
  if (!edit_.text.empty()) context.drawText(AttributedString(edit_.text), font_, textColor_, r, a, 0, LineBreakMode::WordWrap, false);
  if (selection.length == 0) {
    const Point caret = placeOf(selection.end());
    context.fillRect({std::round(caret.x) - 1, caret.y, 2, lh}, tintColor());
  }
}

}  // namespace ui
