/*
 * Edits, measures and draws wrapped text inside a scroll view. Typing and deleting go through
 * replace(), which asks the delegate, changes the text, measures the content again and then
 * reports the change. Measuring, drawing, clicks and caret moves all lay the text out at the same
 * width, so a place found by one matches what another shows. The content size has to be current
 * before textRect() is used, because the height comes from it.
 */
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

// Sets the text without asking or telling the delegate and without posting the notification,
// unlike replace().
void TextView::setText(const std::string& text) {
  edit_.assign(text);
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setBounds(const Rect& b) {
  // Compared before the base class stores the new bounds. Wrapping depends on the width alone, so
  // a new origin or height costs no layout.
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
  // The 10 is the 5 points that textRect() leaves on each side: a view 320 wide without side
  // insets wraps at 310.
  const double w = std::max(0.0, bounds().width() - inset_.left - inset_.right - 10);
  TextLayout::Options o;
  o.within = {w, 0};
  // An empty text is measured as a space, so the content is still one line high and the caret has
  // room.
  const Size s = TextLayout::measure(edit_.text.empty() ? std::string(" ") : edit_.text, font_, o);
  setContentSize({bounds().width(), std::ceil(s.height) + inset_.top + inset_.bottom});
}

Size TextView::sizeThatFits(Size size) const {
  // A width of zero or less, or of a million and more, counts as no limit given, and the view's
  // current width is used.
  const double width = size.width > 0 && size.width < 1e6 ? size.width : bounds().width();
  TextLayout::Options o;
  o.within = {std::max(0.0, width - inset_.left - inset_.right - 10), 0};
  const Size s = TextLayout::measure(edit_.text.empty() ? std::string(" ") : edit_.text, font_, o);
  return {width, std::ceil(s.height) + inset_.top + inset_.bottom};
}

void TextView::replace(Range range, const std::string& replacement) {
  // Holds the view through the callbacks below, any of which may drop the last other reference to
  // it.
  auto keep = sharedAs<TextView>();
  // A refusal leaves before anything has changed, so no redraw, callback or notification follows.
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
  // With nothing to delete, the delegate isn't asked at all.
  if (auto r = edit_.backwardDeletionRange()) replace(*r, "");
}

// Has to agree with the width, alignment and wrapping that draw() uses, or the caret would stand
// away from the characters.
TextLayout::Options TextView::caretLayoutOptions() const {
  TextLayout::Options o;
  o.within = {textRect().width(), 0};
  o.alignment = alignment_ == TextAlignment::Natural ? TextAlignment::Left : alignment_;
  return o;
}

Rect TextView::textRect() const {
  const double width = std::max(0.0, bounds().width() - inset_.left - inset_.right - 10);
  return {inset_.left + 5, inset_.top, width, std::max(0.0, contentSize().height - inset_.top - inset_.bottom)};
}

Rect TextView::caretRect(std::size_t offset) const {
  const Rect r = textRect();
  const Rect caret = TextLayout::caretRect(edit_.text, font_, caretLayoutOptions(), offset);
  // The layout measures from its own top left, so the text's corner is added to get view
  // coordinates.
  return {r.minX() + caret.minX(), r.minY() + caret.minY(), 0, caret.height()};
}

bool TextView::moveCaret(CaretMove move, bool extend) {
  const std::u16string all = text::toUtf16(edit_.text);
  const std::size_t n = all.size();
  const TextLayout::Options options = caretLayoutOptions();
  // The lines as the text wraps: Home and End keep to the line the caret is drawn on, Up and Down
  // go to the line drawn above or below, to the place nearest the caret's x.
  const std::vector<std::size_t> starts = TextLayout::lineStarts(edit_.text, font_, options);
  auto lineOf = [&](std::size_t at) {
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
  };
  auto lineEnd = [&](std::size_t line) {
    if (line + 1 >= starts.size()) return n;
    // Before the break: the space a line wrapped at, or the paragraph's newline.
    const std::size_t next = starts[line + 1];
    // For "hello world" wrapped at 6 the end of the first line is 5, before the space, since
    // offset 6 already belongs to the second line. A line broken inside a word has no such
    // character and ends at the break.
    return next > starts[line] && (all[next - 1] == u' ' || all[next - 1] == u'\n' || all[next - 1] == u'\t')
               ? next - 1 : next;
  };
  // Looks up the caret's x at the middle height of the target line. The cap at that line's end
  // keeps the result from slipping past the space or newline that closes it.
  auto sameXOn = [&](std::size_t line, std::size_t focus) {
    const Rect caret = TextLayout::caretRect(edit_.text, font_, options, focus);
    const Rect target = TextLayout::caretRect(edit_.text, font_, options, starts[line]);
    return std::min(TextLayout::offsetAt(edit_.text, font_, options, {caret.minX(), target.midY()}), lineEnd(line));
  };
  edit_.moveCaret(move, extend, [&](CaretMove m, std::size_t focus) -> std::size_t {
    const std::size_t line = lineOf(focus);
    switch (m) {
      case CaretMove::LineStart: return starts[line];
      case CaretMove::LineEnd: return lineEnd(line);
      // The start when there is no line above, the end when there is none below.
      case CaretMove::Up: return line == 0 ? 0 : sameXOn(line - 1, focus);
      case CaretMove::Down: return line + 1 >= starts.size() ? n : sameXOn(line + 1, focus);
      case CaretMove::Left:
      case CaretMove::Right: break;
    }
    // Left and Right don't depend on how the text wraps, so the place is handed back unchanged.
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
  // A second call succeeds at once, without asking the delegate or announcing the start of editing
  // again.
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  auto keep = sharedAs<TextView>();
  if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
  if (!Responder::becomeFirstResponder()) return false;
  // Set before the delegate hears of it, so isEditing() is already true inside the callback.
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

void TextView::touchesEnded(const Touch& touch) {
  // The responder state is checked again because the delegate may resign it while being told that
  // editing began, and becomeFirstResponder() still returns true then.
  if (!editable_ || !becomeFirstResponder() || !isFirstResponder()) return;
  // As a desktop editor: the click puts the caret at the place nearest it, on the line drawn there
  // (beside a line: that line's end), the click that focuses the view too.
  const Rect r = textRect();
  const Point p = touch.locationInView(this);
  // The point is moved into the layout's coordinates: with the text's corner at (5, 8), a click at
  // (25, 20) looks up (20, 12). The length of 0 drops any earlier selection.
  edit_.select(Range{TextLayout::offsetAt(edit_.text, font_, caretLayoutOptions(), {p.x - r.minX(), p.y - r.minY()}), 0});
  setNeedsDisplay();
}

void TextView::draw(GraphicsContext& context, const Rect&) {
  const Rect r = textRect();
  const TextAlignment a = alignment_ == TextAlignment::Natural ? TextAlignment::Left : alignment_;
  // Outside editing only the text is drawn, with neither selection nor caret.
  if (!editing_) {
    if (!edit_.text.empty()) context.drawText(AttributedString(edit_.text), font_, textColor_, r, a, 0, LineBreakMode::WordWrap, false);
    return;
  }
  // The caret and the selection are placed on the text as it wraps, so they follow it on every line.
  const double lh = std::ceil(font_.lineHeight());
  const Range selection = selectedRange();
  if (selection.length > 0) {
    const Rect from = caretRect(selection.location), to = caretRect(selection.end());
    const Color shade = tintColor().withAlpha(0.25);
    if (from.minY() == to.minY()) {
      context.fillRect({from.minX(), from.minY(), to.minX() - from.minX(), from.height()}, shade);
    } else {
      context.fillRect({from.minX(), from.minY(), r.maxX() - from.minX(), from.height()}, shade);
      if (to.minY() > from.maxY()) context.fillRect({r.minX(), from.maxY(), r.width(), to.minY() - from.maxY()}, shade);
      context.fillRect({r.minX(), to.minY(), to.minX() - r.minX(), to.height()}, shade);
    }
  }
  // Drawn after the shade so that the characters lie on top of it.
  if (!edit_.text.empty()) context.drawText(AttributedString(edit_.text), font_, textColor_, r, a, 0, LineBreakMode::WordWrap, false);
  if (selection.length == 0) {
    const Rect caret = caretRect(selection.end());
    // The bar is 2 wide and centred on the rounded x, and at least one line of the font high.
    context.fillRect({std::round(caret.minX()) - 1, caret.minY(), 2, std::max(caret.height(), lh)}, tintColor());
  }
}

}  // namespace ui
