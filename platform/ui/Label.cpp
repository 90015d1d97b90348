/*
 * Measures, shrinks and draws one text, plain or attributed. Both text setters keep text_ filled
 * with the plain characters, so the emptiness and width checks work for either kind. Measuring
 * uses the full font_ and a small cache keyed by width and content version, while drawing asks
 * effectiveFont, which may be smaller.
 */
#include "platform/ui/Label.h"

#include <cmath>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextLayout.h"

namespace ui {

Label::Label(const Rect& frame) : View(frame), font_(Font::systemFont(17)) {
  setUserInteractionEnabled(false);
  setOpaque(false);
}

void Label::setText(const std::string& text) {
  text_ = text;
  attributed_.reset();
  contentChanged();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
  attributed_ = std::move(text);
  text_ = attributed_ ? attributed_->string() : std::string();
  contentChanged();
}

Color Label::effectiveTextColor() const {
  // Highlighting comes before the disabled state, so a disabled label with a highlight colour is
  // not dimmed while highlighted.
  if (highlighted_ && highlightedTextColor_) return *highlightedTextColor_;
  if (!enabled_) return textColor_.withAlpha(textColor_.alpha * 0.5);
  return textColor_;
}

AttributedString Label::displayedText() const {
  if (attributed_) return *attributed_;
  return AttributedString(text_);
}

Font Label::effectiveFont() const {
  if (!adjustsFont_ || minimumScale_ <= 0 || minimumScale_ >= 1 || lines_ != 1 || text_.empty()) return font_;
  const double available = bounds().width();
  if (available <= 0) return font_;
  const double full = TextLayout::singleLineWidth(text_, font_);
  if (full <= available) return font_;
  // Shrink in half-point steps down to the minimum scale.
  const double minSize = font_.pointSize() * minimumScale_;
  double size = font_.pointSize();
  // From 17 points with a minimum scale of 0.9 the floor is 15.3: 16.5, 16 and 15.5 are tried, and
  // 15.5 is returned even if the text is still too wide.
  while (size - 0.5 >= minSize) {
    size -= 0.5;
    if (TextLayout::singleLineWidth(text_, font_.withSize(size)) <= available) break;
  }
  return font_.withSize(std::max(size, minSize));
}

Size Label::sizeThatFits(Size size) const {
  // Widths of a million or more stand for no limit and become 0, so they share one cache entry.
  // Unused entries hold -1 and cannot match it.
  const double width = size.width >= 1e6 ? 0 : size.width;
  for (const auto& m : measured_) {
    if (m.width == width && m.version == contentVersion()) return m.size;
  }
  TextLayout::Options o;
  o.within = {width, 0};
  o.numberOfLines = lines_;
  o.lineBreakMode = lines_ == 1 ? LineBreakMode::Clip : lineBreak_;
  o.truncationToken = token_;
  Size s = TextLayout::measure(displayedText(), font_, o);
  const Size fits{std::ceil(s.width), std::ceil(s.height)};
  // The four entries are overwritten in turn, the oldest first.
  measured_[nextMeasured_++ % 4] = {contentVersion(), width, fits};
  return fits;
}

Size Label::intrinsicContentSizeForWidth(double width) const {
  if (!hasWidthDependentIntrinsicHeight()) return intrinsicContentSize();
  const Size natural = sizeThatFits({1e7, 1e7});
  if (width <= 0 || width >= natural.width) return natural;
  // Only the height follows the given width; the width reported stays that of the unwrapped text.
  return {natural.width, sizeThatFits({width, 1e7}).height};
}

Size Label::intrinsicContentSize() const {
  double width = 0;
  if (lines_ != 1) width = preferredMaxWidth_ > 0 ? preferredMaxWidth_ : bounds().width();
  return sizeThatFits({width > 0 ? width : 1e7, 1e7});
}

Rect Label::textRectForBounds(const Rect& bounds, int) const { return bounds; }

void Label::draw(GraphicsContext& context, const Rect&) {
  if (text_.empty()) return;
  const Rect r = textRectForBounds(bounds(), lines_);
  TextAlignment a = alignment_ == TextAlignment::Natural ? TextAlignment::Left : alignment_;
  LineBreakMode mode = lineBreak_;
  // A single line has nowhere to wrap to, so word wrapping is drawn as clipping.
  if (lines_ == 1 && mode == LineBreakMode::WordWrap) mode = LineBreakMode::Clip;
  TextLayout::Options o;
  o.alignment = a;
  o.numberOfLines = lines_;
  o.lineBreakMode = mode;
  o.truncationToken = token_;
  context.drawText(displayedText(), effectiveFont(), effectiveTextColor(), r, o, true);
}

}  // namespace ui
