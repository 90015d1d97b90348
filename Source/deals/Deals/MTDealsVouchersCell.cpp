/*
 * Builds and fills a one-line row with a title on the left and a chevron on the right. The labels
 * hang in a body view from construction on, and awakeFromNib later joins that body to the cell.
 * Texts, fonts and colours come from setupWithDO, and layoutSubviews places everything from the
 * current bounds.
 */
#include "Source/deals/Deals/MTDealsVouchersCell.h"

#include <algorithm>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"

MTDealsVouchersCell::MTDealsVouchersCell() {
  setReuseIdentifier(kReuseIdentifier);
  titleLabel_ = std::make_shared<ui::Label>();
  chevronLabel_ = std::make_shared<ui::Label>();
  chevronLabel_->setTextAlignment(ui::TextAlignment::Right);
  body_->addSubview(titleLabel_);
  body_->addSubview(chevronLabel_);
  setAccessibilityIdentifier("deals_all_vouchers");
}

void MTDealsVouchersCell::awakeFromNib() {
  ui::CollectionViewCell::awakeFromNib();
  // The cell is owned only once it is built: its views join it here.
  if (contentView()->superview().get() != this) addSubview(contentView());
  // Both checks make a second call harmless: a view already in its place is not added again.
  if (body_->superview() != contentView()) contentView()->addSubview(body_);
}

// The argument is unnamed because nothing in it is read: the row looks the same for any shortcut.
// The text is looked up on each call, so a changed language shows after the next setup.
void MTDealsVouchersCell::setupWithDO(const MTDealsAllVouchersDO&) {
  titleLabel_->setText(KVLocalizedString("voucher_search_direct_access"));
  setBackgroundColor(ui::Color::white());
  layer()->setBorderColor(UIColorMerchant::MTLightGrayColor());
  layer()->setBorderWidth(UIViewExtensions::onePixelScreenScaleBasedLineWidth());
  titleLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  titleLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  chevronLabel_->setFont(UIFontRedemption::MXIconFontWithSize(12));
  chevronLabel_->setTextColor(UIColorMerchant::MTKolvaneGreenColor());
  // The chevron is a character of the icon font set above; in a text font it would not draw as the
  // arrow.
  chevronLabel_->setText(UIFontRedemption::MXRightCarotCharater());
  setNeedsLayout();
}

void MTDealsVouchersCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  // The containers take their new size at once, even when the layout runs inside an animation.
  // They come before the labels, whose frames are worked out from the content view's bounds.
  ui::View::performWithoutAnimation([this] {
    contentView()->setFrame(bounds());
    body_->setFrame(contentView()->bounds());
  });
  const auto b = contentView()->bounds();
  // At a width of 320 the title spans 15 to 275 and the chevron 280 to 305, leaving 15 free on the
  // right. Below 60 the title's width stops at 0 instead of turning negative.
  titleLabel_->setFrame(ui::Rect(15, 0, std::max(0.0, b.width() - 60), b.height()));
  chevronLabel_->setFrame(ui::Rect(std::max(0.0, b.width() - 40), 0, 25, b.height()));
}
