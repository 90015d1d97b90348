#include "Source/deals/Deals/MTDealsCollectionHeaderView.h"

#include <algorithm>

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"

MTDealsCollectionHeaderView::MTDealsCollectionHeaderView() {
  setReuseIdentifier(kReuseIdentifier);
  titleLabel_ = std::make_shared<ui::Label>();
  titleLabel_->setFont(UIFontRedemption1::MTSemiBoldFontWithSize(16));
  titleLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
}

void MTDealsCollectionHeaderView::layoutSubviews() {
  ui::CollectionReusableView::layoutSubviews();
  // Subviews join once the header is owned (not while it is being built).
  if (titleLabel_->superview().get() != this) addSubview(titleLabel_);
  const auto b = bounds();
  // Sits on the bottom of the header, just above the cards.
  titleLabel_->setFrame(ui::Rect(10, std::max(0.0, b.height() - 26), std::max(0.0, b.width() - 20), 22));
}
