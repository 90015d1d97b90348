/*
 * Stacks a deal's wrapping title above its launch date, both at the side margins. The frames in
 * layoutSubviews() and the height in sizeThatFits() add up the same gaps, so the two must change
 * together.
 */
#include "Source/payments/Summary/PaymentSummaryDealInfoTableViewCell.h"

#include "Source/payments/Summary/PaymentSummaryCellLayout.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"

using namespace PaymentSummaryCellLayout;

namespace {
constexpr double kDealInfoTop = 22;
constexpr double kDealInfoGap = 2;
constexpr double kDealInfoBottom = 8;
}  // namespace

PaymentSummaryDealInfoTableViewCell::PaymentSummaryDealInfoTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "ruid_deal_info") {
  dealTitleLabel_ = std::make_shared<ui::Label>();
  dealTitleLabel_->setNumberOfLines(0);
  launchDateLabel_ = std::make_shared<ui::Label>();
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

// Adds the labels to the content view and sets their fonts, on which the measured heights depend;
// a cell should be measured only after this call.
void PaymentSummaryDealInfoTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  contentView()->addSubview(dealTitleLabel_);
  contentView()->addSubview(launchDateLabel_);
  dealTitleLabel_->setFont(UIFontRedemption1::MTSemiBoldFontWithSize(18));
  dealTitleLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  launchDateLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(14));
  launchDateLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
}

void PaymentSummaryDealInfoTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double width = std::max(0.0, bounds().width() - 2 * kSideMargin);
  const double titleHeight = heightOf(*dealTitleLabel_, width);
  dealTitleLabel_->setFrame({kSideMargin, kDealInfoTop, width, titleHeight});
  // The date follows the real title height: a title 44 high puts it at 22 + 44 + 2 = 68.
  launchDateLabel_->setFrame({kSideMargin, kDealInfoTop + titleHeight + kDealInfoGap, width, heightOf(*launchDateLabel_, width)});
}

ui::Size PaymentSummaryDealInfoTableViewCell::sizeThatFits(ui::Size size) const {
  // Both margins are taken off, so 320 leaves 280; the result does not go below 0.
  const double width = std::max(0.0, size.width - 2 * kSideMargin);
  return {size.width,
          kDealInfoTop + heightOf(*dealTitleLabel_, width) + kDealInfoGap + heightOf(*launchDateLabel_, width) + kDealInfoBottom};
}
