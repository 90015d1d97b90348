/*
 * Lays out a heading row of one wrapping label between equal side margins, with a height that
 * follows the text.
 */
#include "Source/payments/Summary/PaymentSummaryOptionInfoTableViewCell.h"

#include "Source/payments/Summary/PaymentSummaryCellLayout.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"

using namespace PaymentSummaryCellLayout;

namespace {
constexpr double kOptionInfoTop = 10;
constexpr double kOptionInfoBottom = 4;
}  // namespace

PaymentSummaryOptionInfoTableViewCell::PaymentSummaryOptionInfoTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "ruid_option_info") {
  optionTitleLabel_ = std::make_shared<ui::Label>();
  optionTitleLabel_->setNumberOfLines(0);
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

// The label's height depends on its font, so this has to run before the row is measured.
void PaymentSummaryOptionInfoTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  contentView()->addSubview(optionTitleLabel_);
  optionTitleLabel_->setFont(UIFontRedemption1::MTSemiBoldFontWithSize(16));
  optionTitleLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
}

void PaymentSummaryOptionInfoTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double width = std::max(0.0, bounds().width() - 2 * kSideMargin);
  optionTitleLabel_->setFrame({kSideMargin, kOptionInfoTop, width, heightOf(*optionTitleLabel_, width)});
}

// The width must be worked out as in layoutSubviews, or the text could wrap into more lines than
// the row has room for. A heading 20 high gives 10 + 20 + 4 = 34.
ui::Size PaymentSummaryOptionInfoTableViewCell::sizeThatFits(ui::Size size) const {
  const double width = std::max(0.0, size.width - 2 * kSideMargin);
  return {size.width, kOptionInfoTop + heightOf(*optionTitleLabel_, width) + kOptionInfoBottom};
}
