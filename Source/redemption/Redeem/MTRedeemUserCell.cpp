/*
 * Builds and lays out one row of the search results. create() constructs the cell and then adds
 * its subviews, and setText() and layoutSubviews() rely on both steps.
 */
#include "Source/redemption/Redeem/MTRedeemUserCell.h"

#include <algorithm>

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Label.h"

MTRedeemUserCell::MTRedeemUserCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {}

std::shared_ptr<MTRedeemUserCell> MTRedeemUserCell::create() {
  auto cell = std::make_shared<MTRedeemUserCell>();
  // The constructor leaves the label and line pointers null, so this has to run before the cell is
  // used.
  cell->buildSubviews();
  return cell;
}

void MTRedeemUserCell::buildSubviews() {
  nameLabel_ = std::make_shared<ui::Label>();
  nameLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(18));
  nameLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  bottomLineView_ = std::make_shared<ui::View>();
  bottomLineView_->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  contentView()->addSubview(nameLabel_);
  contentView()->addSubview(bottomLineView_);
  setBackgroundColor(ui::Color::white());
}

void MTRedeemUserCell::setText(const std::string& text) {
  nameLabel_->setText(text);
  nameLabel_->setAccessibilityLabel(text);
}

void MTRedeemUserCell::setHighlighted(bool highlighted) {
  ui::CollectionViewCell::setHighlighted(highlighted);
  setBackgroundColor(highlighted ? UIColorMerchant::MTBackgroundGrayColor() : ui::Color::white());
}

void MTRedeemUserCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  const ui::Rect b = bounds();
  // A row 300 wide and 70 high gives 300 - 2 * 8 = 284 for the text, a label 69 high and the line
  // at y = 69; a row narrower than 16 gives zero width.
  const double width = std::max(0.0, b.width() - 2 * kTextInset);
  nameLabel_->setFrame({kTextInset, 0, width, b.height() - 1});
  bottomLineView_->setFrame({kTextInset, b.height() - 1, width, 1});
}
