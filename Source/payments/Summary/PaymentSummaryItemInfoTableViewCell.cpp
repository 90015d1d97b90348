/*
 * Lays out a statement row with wrapping text on the left and an amount on the right.
 * framesForWidth does the arithmetic for both layoutSubviews and sizeThatFits, so the height a row
 * asks for matches what its labels use. It reads the labels' current text and fonts, so both must
 * be set before the row is measured.
 */
#include "Source/payments/Summary/PaymentSummaryItemInfoTableViewCell.h"

#include "Source/payments/Summary/PaymentSummaryCellLayout.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"

using namespace PaymentSummaryCellLayout;

namespace {
constexpr double kItemInfoTop = 4;
constexpr double kItemInfoGap = 1;
constexpr double kItemInfoBottom = 6;
constexpr double kSpacing = 8;
}  // namespace

PaymentSummaryItemInfoTableViewCell::PaymentSummaryItemInfoTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "ruid_item_info") {
  reasonLabel_ = std::make_shared<ui::Label>();
  reasonLabel_->setNumberOfLines(0);
  descriptionLabel_ = std::make_shared<ui::Label>();
  descriptionLabel_->setNumberOfLines(0);
  amountLabel_ = std::make_shared<ui::Label>();
  amountLabel_->setTextAlignment(ui::TextAlignment::Right);
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

// The labels join the cell and get their fonts only here, so measuring before this call would not
// use the final fonts.
void PaymentSummaryItemInfoTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  contentView()->addSubview(reasonLabel_);
  contentView()->addSubview(descriptionLabel_);
  contentView()->addSubview(amountLabel_);
  reasonLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(14));
  reasonLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  descriptionLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(14));
  descriptionLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  amountLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(14));
  amountLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
}

// With a reason and a description each 17 high, the height is 4 + 17 + 1 + 17 + 6 = 45; with no
// description it is 4 + 17 + 6 = 27.
PaymentSummaryItemInfoTableViewCell::Frames PaymentSummaryItemInfoTableViewCell::framesForWidth(double width) const {
  Frames frames;
  // kAmountWidth is a minimum: a longer amount widens its column and the text column gives up the
  // room, down to zero.
  const double amountWidth = std::max(kAmountWidth, amountLabel_->sizeThatFits({width, 0}).width);
  const double textWidth = std::max(0.0, width - kItemIndent - kSideMargin - amountWidth - kSpacing);
  const double reasonHeight = heightOf(*reasonLabel_, textWidth);
  frames.reason = {kItemIndent, kItemInfoTop, textWidth, reasonHeight};
  frames.amount = {width - kSideMargin - amountWidth, kItemInfoTop, amountWidth, amountLabel_->font().lineHeight()};
  double bottom = kItemInfoTop + reasonHeight;
  // An empty description takes neither height nor gap, and its frame keeps the default value.
  if (!descriptionLabel_->text().empty()) {
    const double descriptionHeight = heightOf(*descriptionLabel_, textWidth);
    frames.description = {kItemIndent, bottom + kItemInfoGap, textWidth, descriptionHeight};
    bottom += kItemInfoGap + descriptionHeight;
  }
  frames.height = bottom + kItemInfoBottom;
  return frames;
}

void PaymentSummaryItemInfoTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const auto frames = framesForWidth(bounds().width());
  reasonLabel_->setFrame(frames.reason);
  descriptionLabel_->setFrame(frames.description);
  amountLabel_->setFrame(frames.amount);
}

ui::Size PaymentSummaryItemInfoTableViewCell::sizeThatFits(ui::Size size) const {
  return {size.width, framesForWidth(size.width).height};
}
