#include "Source/redemption/Redeem/MTVerifyEmailCell.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Label.h"

MTVerifyEmailCell::MTVerifyEmailCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {}

std::shared_ptr<MTVerifyEmailCell> MTVerifyEmailCell::create() {
  auto cell = std::make_shared<MTVerifyEmailCell>();
  cell->nameLabel_ = std::make_shared<ui::Label>();
  cell->nameLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(18));
  cell->nameLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  cell->bottomLineView_ = std::make_shared<ui::View>();
  cell->bottomLineView_->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  cell->contentView()->addSubview(cell->nameLabel_);
  cell->contentView()->addSubview(cell->bottomLineView_);
  cell->setBackgroundColor(ui::Color::white());
  return cell;
}

void MTVerifyEmailCell::setText(const std::string& text) {
  nameLabel_->setText(text);
  nameLabel_->setAccessibilityLabel(text);
}

void MTVerifyEmailCell::setHighlighted(bool highlighted) {
  ui::CollectionViewCell::setHighlighted(highlighted);
  setBackgroundColor(highlighted ? UIColorMerchant::MTBackgroundGrayColor() : ui::Color::white());
}

void MTVerifyEmailCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  const ui::Rect b = bounds();
  nameLabel_->setFrame({0, 0, b.width(), b.height() - 1});
  bottomLineView_->setFrame({0, b.height() - 1, b.width(), 1});
}
