/*
 * Lays out and styles a card with two labels. The constructor makes the labels, awakeFromNib
 * attaches and styles them along with the two backgrounds, and layoutSubviews places them whenever
 * the size changes.
 */
#include "Source/account/PlaceSelector/MTPlaceSelectorCollectionViewCell.h"

#include "Source/account/MerchantSelector/MTMerchantSelectorCollectionViewCell.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UILabelStyle.h"

namespace {
constexpr double kMargin = 20;
constexpr double kNameHeight = 26;
}  // namespace

MTPlaceSelectorCollectionViewCell::MTPlaceSelectorCollectionViewCell() {
  placeNameLabel_ = std::make_shared<ui::Label>();
  placeAddressLabel_ = std::make_shared<ui::Label>();
}

void MTPlaceSelectorCollectionViewCell::awakeFromNib() {
  // The content view joins the cell only once the cell is owned (not while it is being built).
  contentView()->addSubview(placeNameLabel_);
  contentView()->addSubview(placeAddressLabel_);
  // Read before the background is replaced just below; both new backgrounds start from this frame,
  // or from an empty one if there was none.
  const ui::Rect frame = backgroundView() ? backgroundView()->frame() : ui::Rect(0, 0, 0, 0);
  setBackgroundView(MTMerchantSelectorCollectionViewCell::mt_viewWithBackgroundColor(
      ui::Color::white(), UIColorMerchant::MTLightGrayColor(), frame));
  setSelectedBackgroundView(MTMerchantSelectorCollectionViewCell::mt_viewWithBackgroundColor(
      UIColorMerchant::MTBackgroundGrayColor(), UIColorMerchant::MTKolvaneGreenColor(), frame));
  UILabelStyle::applyMenuOptionStyle(*placeNameLabel_);
  UILabelStyle::applyMenuOptionStyle(*placeAddressLabel_);
  placeAddressLabel_->setNumberOfLines(0);
  // Set after the shared style, so that the grey is what remains.
  placeAddressLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
}

void MTPlaceSelectorCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  // Built before the cell had a size: the content fills the cell.
  contentView()->setFrame(bounds());
  const auto bounds = contentView()->bounds();
  const double width = std::max(0.0, bounds.width() - 2 * kMargin);
  placeNameLabel_->setFrame({kMargin, kMargin - 6, width, kNameHeight});
  // The name runs from 14 to 40, so the address starts at 44. In a card 300 by 120 it gets 260 by
  // 62, leaving 14 below; in a very small card the sizes stop at zero.
  const double top = kMargin - 6 + kNameHeight + 4;
  placeAddressLabel_->setFrame({kMargin, top, width, std::max(0.0, bounds.height() - top - kMargin + 6)});
}
