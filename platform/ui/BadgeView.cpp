/*
 * Holds a badge's value, font and colours in its own fields and mirrors them into a label made on
 * first use. Setters that can alter the text's extent end in changed(), which marks the intrinsic
 * size and the layout as stale. The next layout pass measures the label, resizes the view around
 * its centre and rounds the corners to half its height.
 */
#include "platform/ui/BadgeView.h"

#include <algorithm>

#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace ui {

BadgeView::BadgeView(const Rect& frame) : View(frame) {
  setBackgroundColor(badgeColor_);
  setUserInteractionEnabled(false);
}

std::shared_ptr<Label> BadgeView::valueLabel() {
  if (!label_) {
    label_ = std::make_shared<Label>();
    label_->setFont(font_);
    label_->setTextColor(textColor_);
    label_->setTextAlignment(TextAlignment::Center);
    label_->setText(std::to_string(value_));
    addSubview(label_);
  }
  return label_;
}

void BadgeView::changed() {
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

void BadgeView::setBadgeValue(unsigned value) {
  value_ = value;
  valueLabel()->setText(std::to_string(value));
  updateHidden();
  changed();
}

void BadgeView::setFont(const Font& font) {
  font_ = font;
  valueLabel()->setFont(font);
  changed();
}

void BadgeView::setBadgeColor(Color c) {
  badgeColor_ = c;
  setBackgroundColor(c);
}

void BadgeView::setTextColor(Color c) {
  textColor_ = c;
  valueLabel()->setTextColor(c);
}

void BadgeView::setHidesWhenZero(bool h) {
  hidesWhenZero_ = h;
  updateHidden();
}

void BadgeView::updateHidden() {
  if (hidesWhenZero_) setHidden(value_ == 0);
}

Size BadgeView::badgeSize() {
  const Size text = valueLabel()->sizeThatFits({0, 0});
  // Height is settled first because it is also the least width. With the defaults, text 7 wide and
  // 15 high gives 21 by 21, a circle; text 30 wide gives 36 by 21.
  const double h = std::max(minimumSize_, text.height + padding_);
  const double w = std::max(h, text.width + padding_);
  return {w, h};
}

Size BadgeView::intrinsicContentSize() const {
  // Measured on a copy of the label's settings, so that a const query makes no subview.
  Label measure;
  measure.setFont(font_);
  measure.setText(std::to_string(value_));
  const Size text = measure.sizeThatFits({0, 0});
  const double h = std::max(minimumSize_, text.height + padding_);
  return {std::max(h, text.width + padding_), h};
}

void BadgeView::layoutSubviews() {
  View::layoutSubviews();
  layoutBadge();
}

void BadgeView::layoutBadge() {
  const Size size = badgeSize();
  const Point c = center();
  // Skipped when the size already fits. The centre read above is put back after the resize, so
  // growing text spreads to both sides.
  if (frame().size != size) {
    setBounds({{0, 0}, size});
    setCenter(c);
  }
  layer()->setCornerRadius(size.height / 2);
  auto label = valueLabel();
  const Size text = label->sizeThatFits({0, 0});
  label->setFrame({(size.width - text.width) / 2, (size.height - text.height) / 2, text.width, text.height});
}

}  // namespace ui
