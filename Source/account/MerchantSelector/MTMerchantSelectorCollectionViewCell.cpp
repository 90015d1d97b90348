/*
 * Builds the merchant card: a bordered background, a second one for the selected state, and a name
 * with an optional identifier below it. The labels themselves store the texts, and the getters
 * read them back. Whether an identifier is present is decided in layoutSubviews, so
 * setMerchantIdentifier asks for a new layout, while setMerchantName only changes the text.
 */
#include "Source/account/MerchantSelector/MTMerchantSelectorCollectionViewCell.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UILabelStyle.h"
#include "Source/uikit/UIViewExtensions.h"

namespace {
constexpr double kTabletSideMargin = 20;
constexpr double kNameHeight = 24;
constexpr double kIdentifierHeight = 18;
}  // namespace

MTMerchantSelectorCollectionViewCell::MTMerchantSelectorCollectionViewCell() {
  merchantNameLabel_ = std::make_shared<ui::Label>();
  merchantIdentifierLabel_ = std::make_shared<ui::Label>();
}

// Shared by the normal and the selected background, which differ only in their colours and so keep
// the same border width and frame.
std::shared_ptr<ui::View> MTMerchantSelectorCollectionViewCell::mt_viewWithBackgroundColor(const ui::Color& background,
                                                                                           const ui::Color& border,
                                                                                           const ui::Rect& frame) {
  auto view = std::make_shared<ui::View>(frame);
  view->setBackgroundColor(background);
  view->layer()->setBorderColor(border);
  view->layer()->setBorderWidth(UIViewExtensions::onePixelScreenScaleBasedLineWidth());
  return view;
}

void MTMerchantSelectorCollectionViewCell::awakeFromNib() {
  // The content view joins the cell only once the cell is owned (not while it is being built).
  contentView()->addSubview(merchantNameLabel_);
  contentView()->addSubview(merchantIdentifierLabel_);
  // Read before setBackgroundView replaces the old background, so that both new views take over
  // its frame. Without an old background they start with an empty one.
  const ui::Rect frame = backgroundView() ? backgroundView()->frame() : ui::Rect(0, 0, 0, 0);
  setBackgroundView(mt_viewWithBackgroundColor(ui::Color::white(), UIColorMerchant::MTLightGrayColor(), frame));
  setSelectedBackgroundView(
      mt_viewWithBackgroundColor(UIColorMerchant::MTBackgroundGrayColor(), UIColorMerchant::MTKolvaneGreenColor(), frame));
  UILabelStyle::applyMenuOptionStyle(*merchantNameLabel_);
  merchantIdentifierLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(14));
  merchantIdentifierLabel_->setTextColor(UIColorMerchant::MTLightGrayColor());
  merchantIdentifierLabel_->setTextAlignment(ui::TextAlignment::Left);
}

void MTMerchantSelectorCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  // Built before the cell had a size: the content fills the cell.
  contentView()->setFrame(bounds());
  // Read back from the label, where an empty text comes out as nullopt; the emptiness checks below
  // therefore treat an absent and an empty identifier alike.
  const auto identifier = merchantIdentifier();
  // Once a card without identifier has been laid out, its name stays centred.
  if (!identifier || identifier->empty()) verticalPositionConstant_ = -1;
  const auto bounds = contentView()->bounds();
  const double width = std::max(0.0, bounds.width() - 2 * kTabletSideMargin);
  const double centre = bounds.height() / 2;
  // The constant shifts the name from the exact middle, and the identifier follows since its top
  // is derived from the name's frame. At height 80 with a constant of -1 the name starts at 40 -
  // 12 - 1 = 27 and the identifier at 51.
  merchantNameLabel_->setFrame({kTabletSideMargin, centre - kNameHeight / 2 + verticalPositionConstant_, width, kNameHeight});
  merchantIdentifierLabel_->setFrame(
      {kTabletSideMargin, merchantNameLabel_->frame().y() + kNameHeight, width, kIdentifierHeight});
  // Decided on each layout, so a card reused for a merchant with an identifier shows the label
  // again.
  merchantIdentifierLabel_->setHidden(!identifier || identifier->empty());
}

std::string MTMerchantSelectorCollectionViewCell::merchantName() const { return merchantNameLabel_->text(); }

void MTMerchantSelectorCollectionViewCell::setMerchantName(const std::optional<std::string>& name) {
  merchantNameLabel_->setText(name.value_or(""));
}

std::optional<std::string> MTMerchantSelectorCollectionViewCell::merchantIdentifier() const {
  const auto& text = merchantIdentifierLabel_->text();
  // Setting nullopt and setting an empty string both leave the label empty, so both read back as
  // nullopt.
  if (text.empty()) return std::nullopt;
  return text;
}

void MTMerchantSelectorCollectionViewCell::setMerchantIdentifier(const std::optional<std::string>& identifier) {
  merchantIdentifierLabel_->setText(identifier.value_or(""));
  // The label's visibility and the name's position depend on the identifier but are computed only
  // in layoutSubviews; without this request the card would keep the arrangement of its previous
  // merchant.
  setNeedsLayout();
}
