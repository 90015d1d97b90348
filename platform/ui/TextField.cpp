/*
 * Runs a single-line text input: key input, focus, taps and drawing all work on one EditableText,
 * which holds the text and selection. Typing and deleting pass through replace(), where the
 * delegate can refuse before anything changes and listeners hear of it afterwards. Text still
 * being composed stays apart in marked_ and is merged only into the snapshot made by shown(). Hit
 * testing, caret placement and drawing share that snapshot and textOriginX(), so a tap and the
 * caret agree on where a character is. Offsets are UTF-16 units except in a secure field, where
 * they are converted to and from bullet counts.
 */
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Touch.h"

namespace ui {

TextField::TextField(const Rect& frame) : Control(frame), font_(Font::systemFont(17)) {
  // draw() fills a background only for the rounded border, so whatever lies behind can show
  // through.
  setOpaque(false);
  setContentVerticalAlignment(ContentVerticalAlignment::Center);
}

void TextField::setText(const std::string& text) {
  edit_.assign(text);
  // A non-empty text leaves the flag as it was: a delegate may call this in the middle of typing,
  // and noteTyped() settles the matter afterwards.
  if (text.empty()) typed_ = false;
  setNeedsDisplay();
  invalidateIntrinsicContentSize();
}

void TextField::setLeftView(std::shared_ptr<View> v) {
  // The old view may have been given to another parent since; removing it then would take it away
  // from there.
  if (leftView_ && leftView_->superview().get() == this) leftView_->removeFromSuperview();
  leftView_ = std::move(v);
  if (leftView_) addSubview(leftView_);
  setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> v) {
  if (rightView_ && rightView_->superview().get() == this) rightView_->removeFromSuperview();
  rightView_ = std::move(v);
  if (rightView_) addSubview(rightView_);
  setNeedsLayout();
}

namespace {
bool shownBy(TextFieldViewMode mode, bool editing) {
  switch (mode) {
    case TextFieldViewMode::Never: return false;
    case TextFieldViewMode::WhileEditing: return editing;
    case TextFieldViewMode::UnlessEditing: return !editing;
    case TextFieldViewMode::Always: return true;
  }
  // Reached only by a value outside the enum, which counts as not shown.
  return false;
}
}  // namespace

bool TextField::isLeftViewShown() const { return leftView_ && shownBy(leftMode_, editing_); }

bool TextField::isClearButtonShown() const {
  // The clear button shows only over some text, and takes the right view's place.
  return !edit_.text.empty() && shownBy(clearMode_, editing_);
}

bool TextField::isRightViewShown() const {
  return rightView_ && shownBy(rightMode_, editing_) && !isClearButtonShown();
}

Range TextField::selectedRange() const { return edit_.selectedRange(); }

bool TextField::replace(Range range, const std::string& replacement) {
  // Holds the field alive: the delegate or an action may drop the last other reference while this
  // method is still running.
  auto keep = sharedAs<TextField>();
  if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, replacement)) return false;
  edit_.replace(range, replacement);
  // The change takes the place of the composition, which would otherwise still be drawn beside it.
  marked_.clear();
  setNeedsDisplay();
  // Going from empty to non-empty or back can swap the clear button with the right view.
  setNeedsLayout();
  // Sent after the edit, so that listeners read the new text.
  sendActionsForControlEvents(ControlEvent::EditingChanged);
  foundation::NotificationCenter::defaultCenter().post(kTextFieldTextDidChangeNotification,
                                                       std::static_pointer_cast<View>(keep));
  return true;
}

void TextField::insertText(const std::string& typed) {
  // A lone newline is the return key and is never inserted. Without a delegate the answer counts
  // as yes, but focus is given up only if some action is registered for EditingDidEndOnExit.
  if (typed == "\n") {
    auto keep = sharedAs<TextField>();
    const bool shouldReturn = delegate() ? delegate()->textFieldShouldReturn(*this) : true;
    if (shouldReturn && hasActionsFor(ControlEvent::EditingDidEndOnExit)) {
      sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
      resignFirstResponder();
    }
    return;
  }
  // A copy, since replace() changes the text in place and noteTyped() needs the old one.
  const std::string before = edit_.text;
  replace(selectedRange(), typed);
  noteTyped(before);
}

void TextField::noteTyped(const std::string& before) {
  // Compares texts instead of trusting the result of replace(): a delegate may put in its own
  // version, say "12-3", and return false, and that still counts as typed. A refused key that
  // changed nothing leaves the flag alone.
  if (edit_.text != before) typed_ = !edit_.text.empty();
}

void TextField::deleteBackward() {
  const std::string before = edit_.text;
  // With nothing to delete there is no range, so the delegate is not asked and no event goes out.
  if (auto r = edit_.backwardDeletionRange()) replace(*r, "");
  noteTyped(before);
}

bool TextField::moveCaret(CaretMove move, bool extend) {
  // One line: up and the line's start are the text's start, down and the line's end its end.
  edit_.moveCaret(move, extend, [&](CaretMove m, std::size_t) {
    return m == CaretMove::Up || m == CaretMove::LineStart ? 0 : text::utf16Length(edit_.text);
  });
  setNeedsDisplay();
  // Reports the key as handled even when the caret was already at the end.
  return true;
}

void TextField::deleteForward() {
  const std::string before = edit_.text;
  if (auto r = edit_.forwardDeletionRange()) replace(*r, "");
  noteTyped(before);
}

std::string TextField::selectedText() const {
  if (secure_) return {};
  return edit_.selectedText();
}

void TextField::selectAll() {
  edit_.selectAll();
  setNeedsDisplay();
}

void TextField::setMarkedText(const std::string& text) {
  // Kept out of edit_.text, so composing asks no delegate and sends no event until the text
  // arrives through insertText().
  marked_ = text;
  setNeedsDisplay();
}

void TextField::clear() {
  auto keep = sharedAs<TextField>();
  // Clearing has its own question to the delegate; shouldChangeCharactersInRange() is not
  // consulted.
  if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return;
  edit_.assign("");
  typed_ = false;
  setNeedsDisplay();
  setNeedsLayout();
  sendActionsForControlEvents(ControlEvent::EditingChanged);
}

bool TextField::becomeFirstResponder() {
  // A second call succeeds without repeating the callbacks and events below.
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  auto keep = sharedAs<TextField>();
  // The delegate is asked before focus moves, so a refusal leaves everything as it was.
  if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
  if (!Responder::becomeFirstResponder()) return false;
  // Set before the callbacks, so that they already see the field as editing.
  editing_ = true;
  if (clearsOnBegin_) edit_.text.clear();
  // Puts the caret at the end and drops any range that pointed into a text just cleared.
  edit_.select(std::nullopt);
  setNeedsLayout();
  setNeedsDisplay();
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(ControlEvent::EditingDidBegin);
  foundation::NotificationCenter::defaultCenter().post(kTextFieldTextDidBeginEditingNotification,
                                                       std::static_pointer_cast<View>(keep));
  return true;
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = sharedAs<TextField>();
  // A refusal keeps the focus here, along with the selection and the unfinished composition.
  if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
  if (!Responder::resignFirstResponder()) return false;
  editing_ = false;
  // A composition not yet typed is discarded and does not become part of the text.
  marked_.clear();
  edit_.anchor.reset();
  setNeedsLayout();
  setNeedsDisplay();
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(ControlEvent::EditingDidEnd);
  foundation::NotificationCenter::defaultCenter().post(kTextFieldTextDidEndEditingNotification,
                                                       std::static_pointer_cast<View>(keep));
  return true;
}

void TextField::touchesEnded(const Touch& touch) {
  if (!isEnabled()) return;
  const Point p = touch.locationInView(this);
  // Tested first, and returns: a tap on the button neither reaches the control's own handling nor
  // focuses the field.
  if (isClearButtonShown() && clearButtonRectForBounds(bounds()).contains(p)) {
    clear();
    return;
  }
  Control::touchesEnded(touch);
  // As a desktop field: the click that focuses the field puts the caret where it landed too.
  if (pointInside(p) && becomeFirstResponder() && isFirstResponder()) {
    // Worked out only after focusing, which may have emptied the text or changed which rect it is
    // drawn in.
    const TextLayout::Place place = placeAt(p);
    edit_.select(Range{place.offset, 0}, place.affinity);
    setNeedsDisplay();
  }
}

TextField::Shown TextField::shown() const {
  Shown s;
  const std::u16string marked16 = text::toUtf16(marked_);
  s.text = text::toUtf16(displayedText());
  const Range selection = selectedRange();
  // Bullets stand one for each character of a secure text.
  s.caret = secure_ ? text::codePoints(text::toUtf8(text::toUtf16(edit_.text).substr(0, selection.end()))).size()
                    : selection.end();
  // Inserting past the end of a u16string throws, so the caret must lie within the drawn text.
  s.caret = std::min(s.caret, s.text.size());
  if (editing_ && !marked16.empty()) {
    s.text.insert(s.caret, marked16);
    s.marked = marked16.size();
  }
  return s;
}

double TextField::textOriginX(const Rect& r, const std::string& drawn) const {
  const TextAlignment a = alignment_ == TextAlignment::Natural ? TextAlignment::Left : alignment_;
  // Returns before measuring, as the text's width does not matter here.
  if (a == TextAlignment::Left || a == TextAlignment::Justified) return r.minX();
  const double full = TextLayout::singleLineWidth(drawn, font_);
  // Text 50 wide in a rect from 0 to 200 starts at 75 when centred and at 150 when right-aligned.
  // Text wider than the rect starts left of it and is clipped.
  return a == TextAlignment::Center ? r.minX() + (r.width() - full) / 2 : r.maxX() - full;
}

TextLayout::Place TextField::placeAt(Point p) const {
  const Shown s = shown();
  if (s.text.empty()) return {};
  const std::string drawn = text::toUtf8(s.text);
  const Rect r = editing_ ? editingRectForBounds(bounds()) : textRectForBounds(bounds());
  // One line, however wide: the field clips what does not fit rather than wrapping it.
  TextLayout::Place place = TextLayout::placeAt(drawn, font_, TextLayout::Options{},
                                                {p.x - textOriginX(r, drawn), font_.lineHeight() / 2});
  std::size_t& at = place.offset;
  // Inside the composition: at the caret it is composed at; after it: as if it were not there.
  if (at > s.caret) at = at >= s.caret + s.marked ? at - s.marked : s.caret;
  if (!secure_) return place;
  // A place among the bullets is the place after as many characters of the text.
  std::size_t units = 0, characters = 0;
  // For "a", U+1F600, "b", a hit after the second bullet adds 1 and 2 units and gives offset 3.
  for (char32_t cp : text::codePoints(edit_.text)) {
    if (characters++ == at) break;
    units += cp > 0xFFFF ? 2 : 1;
  }
  return {units, place.affinity};
}

Rect TextField::leftViewRectForBounds(const Rect& b) const {
  if (!leftView_) return {};
  const Size s = leftView_->frame().size;
  // The view keeps its own size and is centred vertically, even if taller than the field.
  return {0, (b.height() - s.height) / 2, s.width, s.height};
}

Rect TextField::rightViewRectForBounds(const Rect& b) const {
  if (!rightView_) return {};
  const Size s = rightView_->frame().size;
  return {b.width() - s.width, (b.height() - s.height) / 2, s.width, s.height};
}

Rect TextField::clearButtonRectForBounds(const Rect& b) const {
  // In a field 200 by 31 this is {176, 6, 19, 19}. Drawing, hit testing and the text's right limit
  // all use it.
  return {b.width() - 5 - 19, (b.height() - 19) / 2, 19, 19};
}

Rect TextField::textRectForBounds(const Rect& b) const {
  double left = isLeftViewShown() ? leftViewRectForBounds(b).maxX() : 0;
  double right = b.width();
  if (isClearButtonShown()) right = clearButtonRectForBounds(b).minX() - 2;
  else if (isRightViewShown()) right = rightViewRectForBounds(b).minX();
  if (borderStyle_ != TextBorderStyle::None) {
    // The border inset is a minimum, not an addition: a left view 30 wide starts the text at 30,
    // not 37. With a clear button in a bordered field 200 wide, the text runs from 7 to 174.
    left = std::max(left, 7.0);
    right = std::min(right, b.width() - 7);
  }
  // Side views that meet in a narrow field leave a width of zero, not a negative one.
  return {left, 0, std::max(0.0, right - left), b.height()};
}

Rect TextField::editingRectForBounds(const Rect& b) const { return textRectForBounds(b); }
Rect TextField::placeholderRectForBounds(const Rect& b) const { return textRectForBounds(b); }

void TextField::layoutSubviews() {
  if (leftView_) {
    // Hidden, not removed, so a change of mode or editing state takes effect only with a new
    // layout pass.
    leftView_->setHidden(!isLeftViewShown());
    leftView_->setFrame(leftViewRectForBounds(bounds()));
  }
  if (rightView_) {
    rightView_->setHidden(!isRightViewShown());
    rightView_->setFrame(rightViewRectForBounds(bounds()));
  }
}

std::string TextField::displayedText() const {
  if (!secure_) return edit_.text;
  std::string out;
  // One bullet for each code point, so a surrogate pair shows as one; shown() and placeAt() count
  // the same way.
  for (std::size_t i = 0; i < text::codePoints(edit_.text).size(); ++i) out += "\u2022";
  return out;
}

std::optional<Rect> TextField::caretRect() const {
  if (!editing_) return std::nullopt;
  // A secure field keeps its caret, since draw() paints no selection band there.
  const Shown s = shown();
  // A selection shows instead of the caret.
  if (selectedRange().length > 0 && !secure_) return std::nullopt;
  const double lh = std::ceil(font_.lineHeight());
  const Rect b = bounds();
  // No laid-out text to measure, so the alignment alone places the caret. Right-aligned, one is
  // taken off so that the bar, 2 wide, ends at the rect's edge: 200 gives 198 to 200.
  if (s.text.empty()) {
    const TextAlignment a = alignment_ == TextAlignment::Natural ? TextAlignment::Left : alignment_;
    const Rect r = editingRectForBounds(b);
    const double cx = a == TextAlignment::Center ? r.midX() : a == TextAlignment::Right ? r.maxX() - 1 : r.minX();
    return Rect{std::round(cx) - 1, r.midY() - lh / 2, 2, lh};
  }
  const std::string drawn = text::toUtf8(s.text);
  const Rect r = editingRectForBounds(b);
  // After a composition the caret belongs to it.
  const auto affinity = s.marked > 0 ? TextLayout::CaretAffinity::Backward : edit_.affinity;
  // Measured at the end of the composition, if there is one, and shifted by the same origin as the
  // drawn text.
  const double cx = textOriginX(r, drawn) + TextLayout::caretRect(drawn, font_, TextLayout::Options{},
                                                                  std::min(s.caret + s.marked, s.text.size()), affinity)
                                                .x();
  return Rect{std::round(cx) - 1, r.midY() - lh / 2, 2, lh};
}

void TextField::draw(GraphicsContext& context, const Rect&) {
  const Rect b = bounds();
  if (borderStyle_ == TextBorderStyle::RoundedRect) {
    context.fillRoundedRect(b, 5, Color::white());
    context.strokeRoundedRect(b, 5, 0.5, Color::white(0.8, 1));
  } else if (borderStyle_ == TextBorderStyle::Line || borderStyle_ == TextBorderStyle::Bezel) {
    context.strokeRoundedRect(b, 0, 1, Color::black());
  }
  const TextAlignment a = alignment_ == TextAlignment::Natural ? TextAlignment::Left : alignment_;
  const Range selection = selectedRange();
  const Shown s = shown();
  const std::u16string& drawn16 = s.text;
  const std::size_t caret = s.caret;
  const std::string drawn = text::toUtf8(drawn16);
  if (!drawn.empty()) {
    const Rect r = editing_ ? editingRectForBounds(b) : textRectForBounds(b);
    if (editing_) {
      // Caret and selection: placed in the drawn text as laid out (right-to-left runs too), from
      // where its alignment puts it.
      const double x0 = textOriginX(r, drawn);
      // Offsets of the selection hold in the drawn text as well, because the composition is
      // inserted at the selection's end. The clamp covers offsets beyond the text.
      auto xAt = [&](std::size_t utf16) {
        return x0 + TextLayout::caretRect(drawn, font_, TextLayout::Options{}, std::min(utf16, drawn16.size())).x();
      };
      const double lh = std::ceil(font_.lineHeight());
      const double top = r.midY() - lh / 2;
      if (selection.length > 0 && !secure_) {
        const double from = xAt(selection.location), to = xAt(selection.end());
        // In right-to-left text the end lies left of the start, hence min and abs. Filled before
        // the text so that the glyphs stay on top.
        context.fillRect({std::min(from, to), top, std::abs(to - from), lh}, tintColor().withAlpha(0.25));
      }
      context.drawText(AttributedString(drawn), font_, textColor_, r, a, 1, LineBreakMode::Clip);
      if (s.marked > 0) {
        const double from = xAt(caret), to = xAt(caret + s.marked);
        context.strokeLine({std::min(from, to), top + lh}, {std::max(from, to), top + lh}, 1, textColor_);
      }
      // A selection shows instead of the caret.
      if (const auto drawnCaret = caretRect()) context.fillRect(*drawnCaret, tintColor());
    } else {
      context.drawText(AttributedString(drawn), font_, textColor_, r, a, 1, LineBreakMode::Clip);
    }
  } else {
    // The placeholder stays while the focused field is empty and goes once something is typed or
    // composed. An attributed one wins over the plain string.
    if (attributedPlaceholder_ || !placeholder_.empty()) {
      const Rect r = placeholderRectForBounds(b);
      context.drawText(attributedPlaceholder_.value_or(AttributedString(placeholder_)), font_,
                       Color::white(0.7, 1), r, a, 1, LineBreakMode::TruncateTail);
    }
    if (const auto drawnCaret = caretRect()) context.fillRect(*drawnCaret, tintColor());
  }
  if (isClearButtonShown()) {
    const Rect c = clearButtonRectForBounds(b);
    context.fillEllipse(c, Color::white(0.7, 1));
    // Leaves a 7 by 7 square in the middle of the circle for the cross.
    const Rect x = c.insetBy(6, 6);
    context.strokeLine({x.minX(), x.minY()}, {x.maxX(), x.maxY()}, 1.5, Color::white());
    context.strokeLine({x.maxX(), x.minY()}, {x.minX(), x.maxY()}, 1.5, Color::white());
  }
}

// The offered size is ignored. An empty field measures its placeholder, a secure one its bullets;
// the 14 matches the inset of 7 on each side of a bordered field. A line height of 20.3 with a
// rounded border gives 21 + 12 = 33.
Size TextField::sizeThatFits(Size) const {
  const double h = std::ceil(font_.lineHeight()) + (borderStyle_ == TextBorderStyle::RoundedRect ? 12 : 4);
  const double w = std::ceil(TextLayout::singleLineWidth(edit_.text.empty() ? placeholder_ : displayedText(), font_));
  return {w + 14, h};
}

}  // namespace ui
