#include "platform/ui/TextView.h"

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
  text_ = text;
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setBounds(const Rect& b) {
  const bool widthChanged = b.width() != bounds().width();
  ScrollView::setBounds(b);
  if (widthChanged) updateContentSize();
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
  updateContentSize();
  setNeedsDisplay();
  if (auto d = delegate()) d->textViewDidChange(*this);
  foundation::NotificationCenter::defaultCenter().post(kTextViewTextDidChangeNotification,
                                                       std::static_pointer_cast<View>(keep));
}

void TextView::insertText(const std::string& typed) {
  replace({text::utf16Length(text_), 0}, typed);
}

void TextView::deleteBackward() {
  if (auto last = text::lastCharacterRange(text_)) replace(*last, "");
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  auto keep = sharedAs<TextView>();
  if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
  if (!Responder::becomeFirstResponder()) return false;
  editing_ = true;
  if (auto d = delegate()) d->textViewDidBeginEditing(*this);
  return true;
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = sharedAs<TextView>();
  if (!Responder::resignFirstResponder()) return false;
  editing_ = false;
  if (auto d = delegate()) d->textViewDidEndEditing(*this);
  return true;
}

void TextView::touchesEnded(const Touch&) {
  if (editable_) becomeFirstResponder();
}

void TextView::draw(GraphicsContext& context, const Rect&) {
  if (text_.empty()) return;
  const Rect r(inset_.left + 5, inset_.top, std::max(0.0, bounds().width() - inset_.left - inset_.right - 10),
               std::max(0.0, contentSize().height - inset_.top - inset_.bottom));
  const TextAlignment a = alignment_ == TextAlignment::Natural ? TextAlignment::Left : alignment_;
  context.drawText(AttributedString(text_), font_, textColor_, r, a, 0, LineBreakMode::WordWrap, false);
}

}  // namespace ui
