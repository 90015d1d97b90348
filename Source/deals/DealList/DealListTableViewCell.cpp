/*
 * Draws one picker row with frames worked out by hand. The constructor builds the views inside a
 * body view, awakeFromNib attaches that body, and setup then fills in the deal and the check mark.
 * Measuring and layout use the same text width formula, so the height given by sizeThatFits fits
 * the title as it wraps; change both together.
 */
#include "Source/deals/DealList/DealListTableViewCell.h"

#include <algorithm>
#include <cmath>

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLayout.h"

namespace {
constexpr double kCellSideMargin = 20;
constexpr double kCheckSize = 22;
constexpr double kVerticalMargin = 16;
constexpr double kMinimumHeight = 56;
}  // namespace

DealListTableViewCell::DealListTableViewCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
  titleLabel_ = std::make_shared<ui::Label>();
  // Zero means no limit on lines, so a long title wraps and the row grows with it.
  titleLabel_->setNumberOfLines(0);
  checkmarkImageView_ = std::make_shared<ui::ImageView>();
  checkmarkImageView_->setImage(ui::Image::named("check-on"));
  checkmarkImageView_->setHidden(true);
  dividerLineView_ = std::make_shared<ui::View>();
  body_->addSubview(titleLabel_);
  body_->addSubview(checkmarkImageView_);
  body_->addSubview(dividerLineView_);
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void DealListTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  // The cell is owned only once it is built: its views join it here.
  if (contentView()->superview().get() != this) addSubview(contentView());
  if (body_->superview() != contentView()) contentView()->addSubview(body_);
  style();
}

void DealListTableViewCell::prepareForReuse() {
  ui::TableViewCell::prepareForReuse();
  // Only fonts, colours and the divider's height are set again; text, check mark and identifier
  // stay until setup replaces them.
  style();
}

void DealListTableViewCell::style() {
  titleLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  titleLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  checkmarkImageView_->setTintColor(UIColorMerchant::MTKolvaneGreenColor());
  dividerLineView_->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  dividerLineViewHeight_ = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  setNeedsLayout();
}

void DealListTableViewCell::setup(const DealListItemDO& item, bool checked) {
  titleLabel_->setText(item.title());
  checkmarkImageView_->setHidden(!checked);
  setAccessibilityIdentifier("deal_" + item.dealUUID());
  setNeedsLayout();
}

ui::Size DealListTableViewCell::sizeThatFits(ui::Size size) const {
  // Takes off two side margins, the gap before the check mark and the mark itself: a width of 320
  // leaves 320 - 60 - 22 = 238. The floor of 1 keeps the width positive in a very narrow row.
  const double textWidth = std::max(1.0, size.width - 3 * kCellSideMargin - kCheckSize);
  ui::TextLayout::Options options;
  options.within = {textWidth, 0};
  const double text = std::ceil(ui::TextLayout::measure(titleLabel_->text(), titleLabel_->font(), options).height);
  // Text 20 high gives 20 + 32 = 52, which is raised to 56; text 40 high gives 72.
  return {size.width, std::max(kMinimumHeight, text + 2 * kVerticalMargin)};
}

void DealListTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The containers take their new size at once, even when the layout runs inside an animation.
  ui::View::performWithoutAnimation([this] {
    contentView()->setFrame(bounds());
    body_->setFrame(contentView()->bounds());
  });
  const auto bounds = contentView()->bounds();
  const double textWidth = std::max(1.0, bounds.width() - 3 * kCellSideMargin - kCheckSize);
  titleLabel_->setFrame(ui::Rect(kCellSideMargin, 0, textWidth, bounds.height()));
  // In a row of 320 by 56 the mark sits at x 278, y 17, which leaves 20 after the title's right
  // edge at 258.
  checkmarkImageView_->setFrame(ui::Rect(bounds.width() - kCellSideMargin - kCheckSize,
                                         std::round((bounds.height() - kCheckSize) / 2), kCheckSize, kCheckSize));
  dividerLineView_->setFrame(ui::Rect(kCellSideMargin, bounds.height() - dividerLineViewHeight_,
                                      std::max(0.0, bounds.width() - 2 * kCellSideMargin), dividerLineViewHeight_));
}
