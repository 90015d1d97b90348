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
  setOpaque(false);
  setContentVerticalAlignment(ContentVerticalAlignment::Center);
}

void TextField::setText(const std::string& text) {
  text_ = text;
  selection_.reset();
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
  if (!text_.empty()) {
    const Rect r = editing_ ? editingRectForBounds(b) : textRectForBounds(b);
    context.drawText(AttributedString(displayedText()), font_, textColor_, r, a, 1, LineBreakMode::Clip);
  } else if (attributedPlaceholder_ || !placeholder_.empty()) {
    const Rect r = placeholderRectForBounds(b);
    context.drawText(attributedPlaceholder_.value_or(AttributedString(placeholder_)), font_,
                     Color::white(0.7, 1), r, a, 1, LineBreakMode::TruncateTail);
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
