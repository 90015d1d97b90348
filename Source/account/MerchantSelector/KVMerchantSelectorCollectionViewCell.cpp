/*
 * Builds and lays out one merchant row in two variants chosen at construction: the name alone, or
 * the name with the identifier below it. The constructor only creates the views; awakeFromNib,
 * called once the cell is owned, attaches and styles them. layoutSubviews then recomputes every
 * frame from the current bounds, and setupForMerchantName replaces the texts each time the row is
 * used for a merchant.
 */
#include "Source/account/MerchantSelector/KVMerchantSelectorCollectionViewCell.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"

namespace {
constexpr double kPhoneSideMargin = 16;
}  // namespace

KVMerchantSelectorCollectionViewCell::KVMerchantSelectorCollectionViewCell(bool withIdentifier)
    : withIdentifier_(withIdentifier) {
  merchantNameLabel_ = std::make_shared<ui::Label>();
  merchantIdentifierLabel_ = std::make_shared<ui::Label>();
  dividerLineView_ = std::make_shared<ui::View>();
}

void KVMerchantSelectorCollectionViewCell::awakeFromNib() {
  // The content view joins the cell only once the cell is owned (not while it is being built).
  contentView()->addSubview(merchantNameLabel_);
  contentView()->addSubview(merchantIdentifierLabel_);
  contentView()->addSubview(dividerLineView_);
  merchantNameLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(15));
  merchantNameLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  merchantIdentifierLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(11));
  merchantIdentifierLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  // The identifier label is part of the cell in both variants and merely hidden in the plain one,
  // so setupForMerchantName can write to it without checking the variant.
  merchantIdentifierLabel_->setHidden(!withIdentifier_);
  auto background = std::make_shared<ui::View>(backgroundView() ? backgroundView()->frame() : bounds());
  background->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  setSelectedBackgroundView(background);
  setBackgroundColor(ui::Color::white());
  dividerLineView_->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
}

void KVMerchantSelectorCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  // Built before the cell had a size: the content fills the cell.
  contentView()->setFrame(bounds());
  const auto bounds = contentView()->bounds();
  // Clamped because a cell narrower than its two margins would get a negative width: 320 gives
  // 288, while 20 would give -12 and becomes 0.
  const double width = std::max(0.0, bounds.width() - 2 * kPhoneSideMargin);
  const double line = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  // In a row 50 high the name takes 6 to 26 and the identifier 27 to 42, leaving one point between
  // them. Without an identifier the name label gets the full height instead.
  if (withIdentifier_) {
    merchantNameLabel_->setFrame({kPhoneSideMargin, bounds.height() / 2 - 19, width, 20});
    merchantIdentifierLabel_->setFrame({kPhoneSideMargin, bounds.height() / 2 + 2, width, 15});
  } else {
    merchantNameLabel_->setFrame({kPhoneSideMargin, 0, width, bounds.height()});
  }
  dividerLineView_->setFrame({0, bounds.height() - line, bounds.width(), line});
}

void KVMerchantSelectorCollectionViewCell::setupForMerchantName(const std::optional<std::string>& name,
                                                                const std::optional<std::string>& identifier) {
  // A missing value writes an empty text instead of leaving the label alone, since a reused cell
  // would otherwise still show the previous merchant.
  merchantNameLabel_->setText(name.value_or(""));
  merchantIdentifierLabel_->setText(identifier.value_or(""));
}
