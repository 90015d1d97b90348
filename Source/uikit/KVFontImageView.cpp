/*
 * Draws an icon-font glyph through a label that covers the view until an image is set. The label
 * is built on first use from the stored identifier and colour, and the setters both store their
 * value and push it into the label, so either order of calls gives the same result. Setting an
 * image only hides the label, which returns with its glyph when the image is cleared.
 */
#include "Source/uikit/KVFontImageView.h"

#include <cmath>

#include "Source/uikit/UIFontRedemption.h"

std::shared_ptr<ui::Label> KVFontImageView::defaultView() {
  if (!defaultView_) {
    const ui::Rect b = bounds();
    // Fractional bounds are rounded up: a height of 23.5 gives a label 24 high and a font of size
    // 23.
    const double w = std::ceil(b.width()), h = std::ceil(b.height());
    auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, w, h));
    label->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    label->setFont(UIFontRedemption::MXIconFontWithSize(h - 1));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextColor(iconColor_.value_or(ui::Color::black()));
    label->setBackgroundColor(ui::Color::clear());
    label->setHidden(false);
    label->setText(iconIdentifier_);
    defaultView_ = label;
    addSubview(label);
  }
  return defaultView_;
}

void KVFontImageView::setDefaultView(std::shared_ptr<ui::Label> label) {
  // The old label is detached only while it still sits in this view; one that has since moved to
  // another parent stays there.
  if (defaultView_ && defaultView_->superview().get() == this) defaultView_->removeFromSuperview();
  defaultView_ = std::move(label);
  if (defaultView_) addSubview(defaultView_);
}

void KVFontImageView::setIconIdentifier(const std::string& identifier) {
  iconIdentifier_ = identifier;
  defaultView()->setText(identifier);
}

void KVFontImageView::setIconColor(std::optional<ui::Color> color) {
  iconColor_ = color;
  defaultView()->setTextColor(color.value_or(ui::Color::black()));
}

void KVFontImageView::setImage(std::shared_ptr<ui::Image> image) {
  // Read before the move below, which leaves the pointer empty and would make every image count as
  // none.
  const bool hasImage = image != nullptr;
  ui::ImageView::setImage(std::move(image));
  defaultView()->setHidden(hasImage);
}
