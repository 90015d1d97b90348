#include "platform/ui/TextField.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Touch.h"

namespace ui {

TextField::TextField(const Rect& frame) : Control(frame), font_(Font::systemFont(17)) {
  setOpaque(false);
  setContentVerticalAlignment(ContentVerticalAlignment::Center);
}

void TextField::setText(const std::string& text) {
  text_ = text;
  selection_.reset();
  anchor_.reset();
  setNeedsDisplay();
  invalidateIntrinsicContentSize();
}

void TextField::setLeftView(std::shared_ptr<View> v) {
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
  return false;
}
}  // namespace

bool TextField::isLeftViewShown() const { return leftView_ && shownBy(leftMode_, editing_); }

bool TextField::isClearButtonShown() const {
  // The clear button shows only over some text, and takes the right view's place.
  return !text_.empty() && shownBy(clearMode_, editing_);
}

bool TextField::isRightViewShown() const {
  return rightView_ && shownBy(rightMode_, editing_) && !isClearButtonShown();
}

Range TextField::selectedRange() const {
  const std::size_t n = text::utf16Length(text_);
  if (selection_ && selection_->location <= n && selection_->end() <= n) return *selection_;
  return {n, 0};
}

bool TextField::replace(Range range, const std::string& replacement) {
  auto keep = sharedAs<TextField>();
  if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, replacement)) return false;
  text_ = text::replacing(text_, range, replacement);
  selection_ = Range{range.location + text::utf16Length(replacement), 0};
  anchor_.reset();
  marked_.clear();
  setNeedsDisplay();
  setNeedsLayout();
  sendActionsForControlEvents(ControlEvent::EditingChanged);
  foundation::NotificationCenter::defaultCenter().post(kTextFieldTextDidChangeNotification,
                                                       std::static_pointer_cast<View>(keep));
  return true;
}

void TextField::insertText(const std::string& typed) {
  if (typed == "\n") {
    auto keep = sharedAs<TextField>();
    const bool shouldReturn = delegate() ? delegate()->textFieldShouldReturn(*this) : true;
    if (shouldReturn && hasActionsFor(ControlEvent::EditingDidEndOnExit)) {
      sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
      resignFirstResponder();
    }
    return;
  }
  replace(selectedRange(), typed);
}

void TextField::deleteBackward() {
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

bool TextField::moveCaret(CaretMove move, bool extend) {
  const auto marks = boundaries(text_);
  const std::size_t n = marks.back();
  const Range r = selectedRange();
  std::size_t anchor = r.location, focus = r.end();
  if (r.length > 0 && anchor_ && *anchor_ == r.end()) std::swap(anchor, focus);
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
      case CaretMove::Up:
      case CaretMove::LineStart: focus = 0; break;
      case CaretMove::Down:
      case CaretMove::LineEnd: focus = n; break;
    }
  }
  if (!extend) anchor = focus;
  selection_ = Range{std::min(anchor, focus), std::max(anchor, focus) - std::min(anchor, focus)};
  anchor_ = extend ? std::optional<std::size_t>(anchor) : std::nullopt;
  setNeedsDisplay();
  return true;
}

void TextField::deleteForward() {
  Range r = selectedRange();
  if (r.length == 0) {
    const auto marks = boundaries(text_);
    auto it = std::upper_bound(marks.begin(), marks.end(), r.location);
    if (it == marks.end()) return;
    r.length = *it - r.location;
  }
  replace(r, "");
}

std::string TextField::selectedText() const {
  if (secure_) return {};
  const Range r = selectedRange();
  return text::toUtf8(text::toUtf16(text_).substr(r.location, r.length));
}

void TextField::selectAll() {
  selection_ = Range{0, text::utf16Length(text_)};
  anchor_ = 0;
  setNeedsDisplay();
}

void TextField::setMarkedText(const std::string& text) {
  marked_ = text;
  setNeedsDisplay();
}

void TextField::clear() {
  auto keep = sharedAs<TextField>();
  if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return;
  text_.clear();
  selection_.reset();
  setNeedsDisplay();
  setNeedsLayout();
  sendActionsForControlEvents(ControlEvent::EditingChanged);
}

bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  auto keep = sharedAs<TextField>();
  if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
  if (!Responder::becomeFirstResponder()) return false;
  editing_ = true;
  if (clearsOnBegin_) text_.clear();
  selection_.reset();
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
  if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
  if (!Responder::resignFirstResponder()) return false;
  editing_ = false;
  marked_.clear();
  anchor_.reset();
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
  if (isClearButtonShown() && clearButtonRectForBounds(bounds()).contains(p)) {
    clear();
    return;
  }
  Control::touchesEnded(touch);
  if (pointInside(p)) becomeFirstResponder();
}

Rect TextField::leftViewRectForBounds(const Rect& b) const {
  if (!leftView_) return {};
  const Size s = leftView_->frame().size;
  return {0, (b.height() - s.height) / 2, s.width, s.height};
}

Rect TextField::rightViewRectForBounds(const Rect& b) const {
  if (!rightView_) return {};
  const Size s = rightView_->frame().size;
  return {b.width() - s.width, (b.height() - s.height) / 2, s.width, s.height};
}

Rect TextField::clearButtonRectForBounds(const Rect& b) const {
  return {b.width() - 5 - 19, (b.height() - 19) / 2, 19, 19};
}

Rect TextField::textRectForBounds(const Rect& b) const {
  double left = isLeftViewShown() ? leftViewRectForBounds(b).maxX() : 0;
  double right = b.width();
  if (isClearButtonShown()) right = clearButtonRectForBounds(b).minX() - 2;
  else if (isRightViewShown()) right = rightViewRectForBounds(b).minX();
  if (borderStyle_ != TextBorderStyle::None) {
    left = std::max(left, 7.0);
    right = std::min(right, b.width() - 7);
  }
  return {left, 0, std::max(0.0, right - left), b.height()};
}

Rect TextField::editingRectForBounds(const Rect& b) const { return textRectForBounds(b); }
Rect TextField::placeholderRectForBounds(const Rect& b) const { return textRectForBounds(b); }

void TextField::layoutSubviews() {
  if (leftView_) {
    leftView_->setHidden(!isLeftViewShown());
    leftView_->setFrame(leftViewRectForBounds(bounds()));
  }
  if (rightView_) {
    rightView_->setHidden(!isRightViewShown());
    rightView_->setFrame(rightViewRectForBounds(bounds()));
  }
}

std::string TextField::displayedText() const {
  if (!secure_) return text_;
  std::string out;
  for (std::size_t i = 0; i < text::codePoints(text_).size(); ++i) out += "\u2022";
  return out;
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
  // What shows: the text (bullets when secure) with the input method's composition at the caret.
  const std::u16string shown16 = text::toUtf16(displayedText());
  const std::u16string marked16 = text::toUtf16(marked_);
  const std::size_t caret = secure_ ? text::codePoints(text::toUtf8(text::toUtf16(text_).substr(0, selection.end()))).size()
                                    : selection.end();
  std::u16string drawn16 = shown16;
  if (editing_ && !marked16.empty()) drawn16.insert(std::min(caret, drawn16.size()), marked16);
  const std::string drawn = text::toUtf8(drawn16);
  if (!drawn.empty()) {
    const Rect r = editing_ ? editingRectForBounds(b) : textRectForBounds(b);
    if (editing_) {
      // Caret and selection: measured on the drawn text, from where its alignment puts it.
      const double full = TextLayout::singleLineWidth(drawn, font_);
      const double x0 = a == TextAlignment::Center ? r.minX() + (r.width() - full) / 2
                        : a == TextAlignment::Right ? r.maxX() - full : r.minX();
      auto xAt = [&](std::size_t utf16) {
        return x0 + TextLayout::singleLineWidth(text::toUtf8(drawn16.substr(0, std::min(utf16, drawn16.size()))), font_);
      };
      const double lh = std::ceil(font_.lineHeight());
      const double top = r.midY() - lh / 2;
      if (selection.length > 0 && !secure_) {
        const double left = xAt(selection.location), right = xAt(selection.end());
        context.fillRect({left, top, right - left, lh}, tintColor().withAlpha(0.25));
      }
      context.drawText(AttributedString(drawn), font_, textColor_, r, a, 1, LineBreakMode::Clip);
      if (!marked16.empty()) {
        const double left = xAt(caret), right = xAt(caret + marked16.size());
        context.strokeLine({left, top + lh}, {right, top + lh}, 1, textColor_);
      }
      // A selection shows instead of the caret.
      if (selection.length == 0 || secure_) {
        const double cx = xAt(caret + marked16.size());
        context.fillRect({std::round(cx) - 1, top, 2, lh}, tintColor());
      }
    } else {
      context.drawText(AttributedString(drawn), font_, textColor_, r, a, 1, LineBreakMode::Clip);
    }
  } else {
    if (attributedPlaceholder_ || !placeholder_.empty()) {
      const Rect r = placeholderRectForBounds(b);
      context.drawText(attributedPlaceholder_.value_or(AttributedString(placeholder_)), font_,
                       Color::white(0.7, 1), r, a, 1, LineBreakMode::TruncateTail);
    }
    if (editing_) {
      const Rect r = editingRectForBounds(b);
      const double lh = std::ceil(font_.lineHeight());
      const double cx = a == TextAlignment::Center ? r.midX() : a == TextAlignment::Right ? r.maxX() - 1 : r.minX();
      context.fillRect({std::round(cx) - 1, r.midY() - lh / 2, 2, lh}, tintColor());
    }
  }
  if (isClearButtonShown()) {
    const Rect c = clearButtonRectForBounds(b);
    context.fillEllipse(c, Color::white(0.7, 1));
    const Rect x = c.insetBy(6, 6);
    context.strokeLine({x.minX(), x.minY()}, {x.maxX(), x.maxY()}, 1.5, Color::white());
    context.strokeLine({x.maxX(), x.minY()}, {x.minX(), x.maxY()}, 1.5, Color::white());
  }
}

Size TextField::sizeThatFits(Size) const {
  const double h = std::ceil(font_.lineHeight()) + (borderStyle_ == TextBorderStyle::RoundedRect ? 12 : 4);
  const double w = std::ceil(TextLayout::singleLineWidth(text_.empty() ? placeholder_ : displayedText(), font_));
  return {w + 14, h};
}

}  // namespace ui
