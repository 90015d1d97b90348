/*
 * Lays out one row with a wrapping text on the left and an amount on the right. The style decides
 * font, colour and left indent, so applyStyle() asks for a new layout. layoutSubviews() and
 * sizeThatFits() work out the same column widths separately; a change to one must be made in the
 * other, or the row height no longer fits the text.
 */
#include "Source/payments/Summary/PaymentSummaryAmountTableViewCell.h"

#include "Source/payments/Summary/PaymentSummaryCellLayout.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"

using namespace PaymentSummaryCellLayout;

namespace {
constexpr double kVerticalPadding = 6;
constexpr double kSpacing = 8;

// Subtotals of an option and items of no deal sit at the items' indent; the others at the
// headings' margin.
bool isIndented(SubtotalStyle style) { return style == SubtotalStyle::option || style == SubtotalStyle::adjustment; }
}  // namespace

// The labels exist from construction on, but they join the content view only in awakeFromNib(), so
// a cell built in code needs that call before it shows anything.
PaymentSummaryAmountTableViewCell::PaymentSummaryAmountTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
  reasonLabel_ = std::make_shared<ui::Label>();
  // Zero lines means no limit: a long reason wraps and makes the row taller.
  reasonLabel_->setNumberOfLines(0);
  amountLabel_ = std::make_shared<ui::Label>();
  amountLabel_->setTextAlignment(ui::TextAlignment::Right);
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void PaymentSummaryAmountTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  contentView()->addSubview(reasonLabel_);
  contentView()->addSubview(amountLabel_);
  setBackgroundColor(ui::Color::clear());
  setClipsToBounds(false);
  applyStyle(SubtotalStyle::option);
}

void PaymentSummaryAmountTableViewCell::prepareForReuse() {
  ui::TableViewCell::prepareForReuse();
  // A reused cell goes back to the plain look, so a total's green semibold does not carry over to
  // its next row.
  applyStyle(SubtotalStyle::option);
}

void PaymentSummaryAmountTableViewCell::applyStyle(SubtotalStyle style) {
  style_ = style;
  // Deal subtotals are semibold in gray, the deals sum and the total semibold in green; options
  // and adjustments stay regular and gray.
  const bool semibold = style == SubtotalStyle::deal || style == SubtotalStyle::deals || style == SubtotalStyle::total;
  const bool green = style == SubtotalStyle::deals || style == SubtotalStyle::total;
  const auto font = semibold ? UIFontRedemption1::MTSemiBoldFontWithSize(14) : UIFontRedemption1::MTRegularFontWithSize(14);
  const auto colour = green ? UIColorMerchant::MTKolvaneGreenColor() : UIColorMerchant::MTDarkGrayColor();
  for (const auto& label : {reasonLabel_, amountLabel_}) {
    label->setFont(font);
    label->setTextColor(colour);
  }
  setNeedsLayout();
}

void PaymentSummaryAmountTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double width = bounds().width();
  const double left = isIndented(style_) ? kItemIndent : kSideMargin;
  // The amount column is at least kAmountWidth wide and grows for a longer amount, at the cost of
  // the text.
  const double amountWidth = std::max(kAmountWidth, amountLabel_->sizeThatFits({width, 0}).width);
  // At a width of 320 an option row with an amount of up to 110 leaves 320 - 32 - 20 - 110 - 8 =
  // 150 for the text; a deal row, starting at 20, gets 162. A very narrow cell gives 0, not a
  // negative width.
  const double textWidth = std::max(0.0, width - left - kSideMargin - amountWidth - kSpacing);
  reasonLabel_->setFrame({left, kVerticalPadding, textWidth, heightOf(*reasonLabel_, textWidth)});
  amountLabel_->setFrame({width - kSideMargin - amountWidth, kVerticalPadding, amountWidth,
                          amountLabel_->font().lineHeight()});
}

ui::Size PaymentSummaryAmountTableViewCell::sizeThatFits(ui::Size size) const {
  const double left = isIndented(style_) ? kItemIndent : kSideMargin;
  const double amountWidth = std::max(kAmountWidth, amountLabel_->sizeThatFits({size.width, 0}).width);
  const double textWidth = std::max(0.0, size.width - left - kSideMargin - amountWidth - kSpacing);
  // Only the reason counts for the height, as the amount takes a single line and heightOf() never
  // returns less than one line of the reason's font.
  return {size.width, 2 * kVerticalPadding + heightOf(*reasonLabel_, textWidth)};
}
