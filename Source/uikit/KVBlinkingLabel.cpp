/*
 * Shows a one-point cursor layer at the label's right edge during editing and switches the text
 * colour with it. The layer is made in awakeFromNib, follows the label's size on layout, and is in
 * the layer tree only while editing.
 */
#include "Source/uikit/KVBlinkingLabel.h"

#include "Source/uikit/UIColorMerchant.h"

ui::Rect KVBlinkingLabel::cursorFrame() const { return {width() - 1, 0, 1, font().lineHeight()}; }

void KVBlinkingLabel::awakeFromNib() {
  cursor_ = std::make_shared<ui::Layer>();
  cursor_->setFrame(cursorFrame());
  cursor_->setBackgroundColor(UIColorMerchant::MTGreenColor());
}

void KVBlinkingLabel::layoutSubviews() {
  ui::Label::layoutSubviews();
  // Layout can run before awakeFromNib has made the cursor, hence the check.
  if (cursor_) cursor_->setFrame(cursorFrame());
}

void KVBlinkingLabel::setEditing(bool editing) {
  editing_ = editing;
  if (editing) {
    if (cursor_) {
      auto blink = ui::LayerAnimation::basic("opacity", 1.0, 0.0, 0.5);
      blink.timing = ui::TimingFunction::Linear;
      blink.autoreverses = true;
      blink.repeatCount = 20000;
      cursor_->addAnimation(blink, "opacity");
      layer()->addSublayer(cursor_);
    }
  } else if (cursor_) {
    // The blink is added afresh at each start of editing, so it is dropped here.
    cursor_->removeAllAnimations();
    cursor_->removeFromSuperlayer();
  }
  applyTextColor();
}

void KVBlinkingLabel::applyTextColor() {
  setTextColor(showsEditingColor() ? editingTextColor_.value_or(UIColorMerchant::MTLightGrayColor())
                                   : normalTextColor_.value_or(UIColorMerchant::MTDarkGrayColor()));
}
