/*
 * Builds a payment row in code and places its views by hand: amount and date on the first line,
 * check number and status on the second, a divider at the bottom. The constructor makes the views,
 * awakeFromNib attaches and styles them, setupWithPaymentDisplayObject fills them and
 * layoutSubviews sizes them from the texts.
 */
#include "Source/payments/History/MTPaymentHistoryTableViewCell.h"

#include "Source/payments/History/MTPaymentHistoryEntryDO.h"
#include "Source/shell/KVFormat.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"

namespace {

constexpr double kHistorySideMargin = 16;
constexpr double kAccessoryWidth = 34;

// The two amount looks, made once and shared by every cell.
const ui::TextAttributes& amountStyle(bool valid) {
  // Each style is built on the first call and lives until the program ends, so returning a
  // reference is valid.
  static const ui::TextAttributes validStyle = [] {
    ui::TextAttributes style;
    style.foregroundColor = UIColorMerchant::MTGreenColor();
    return style;
  }();
  static const ui::TextAttributes invalidStyle = [] {
    ui::TextAttributes style;
    style.foregroundColor = UIColorMerchant::MTRedColor();
    style.strikethroughStyle = ui::UnderlineStyle::Single;
    return style;
  }();
  return valid ? validStyle : invalidStyle;
}

}  // namespace

MTPaymentHistoryTableViewCell::MTPaymentHistoryTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier()) {
  // Made here and not in awakeFromNib, so the accessors and the setup never meet a null label.
  amountLabel_ = std::make_shared<ui::Label>();
  infoLabel_ = std::make_shared<ui::Label>();
  dateLabel_ = std::make_shared<ui::Label>();
  dividerLineView_ = std::make_shared<ui::View>();
  for (const auto& label : {amountLabel_, infoLabel_, dateLabel_}) label->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  dateLabel_->setTextAlignment(ui::TextAlignment::Right);
}

void MTPaymentHistoryTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  // A cell joins its views once it is shared (the table makes it, then wakes it).
  for (const auto& label : {amountLabel_, infoLabel_, dateLabel_}) contentView()->addSubview(label);
  // The divider joins the cell, not the content view, because it runs on under the accessory to
  // the right edge.
  addSubview(dividerLineView_);
  auto selected = std::make_shared<ui::View>(frame());
  selected->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  setSelectedBackgroundView(selected);
  amountLabel_->setFont(UIFontRedemption1::MTSemiBoldFontWithSize(16));
  infoLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(14));
  dateLabel_->setFont(UIFontRedemption1::MTSemiBoldFontWithSize(16));
  infoLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  dateLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  dividerLineView_->setBackgroundColor(ui::Color::lightGray());
  dividerLineViewHeight_ = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
}

void MTPaymentHistoryTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double width = bounds().width();
  // The width left for text: a cell 320 wide gives 320 - 32 - 34 = 254. The clamp keeps a very
  // narrow cell from producing negative widths.
  const double inner = std::max(0.0, width - 2 * kHistorySideMargin - kAccessoryWidth);
  // The date takes the width it needs, up to half. With 254 available and a date of 90, the amount
  // gets 156 and ends at 172, and the date starts at 180, which leaves the gap of 8.
  const double dateWidth = std::min(inner / 2, dateLabel_->sizeThatFits({inner, 24}).width);
  amountLabel_->setFrame({kHistorySideMargin, 14, std::max(0.0, inner - dateWidth - 8), 24});
  dateLabel_->setFrame({kHistorySideMargin + inner - dateWidth, 14, dateWidth, 24});
  // This line ends at 62 of the row's 78, clear of the divider.
  infoLabel_->setFrame({kHistorySideMargin, 42, inner, 20});
  dividerLineView_->setFrame({kHistorySideMargin, bounds().height() - dividerLineViewHeight_, std::max(0.0, width - kHistorySideMargin),
                              dividerLineViewHeight_});
}

void MTPaymentHistoryTableViewCell::setupWithPaymentDisplayObject(const MTPaymentHistoryEntryDO& payment) {
  amountLabel_->setAttributedText(ui::AttributedString(payment.formattedAmount(), amountStyle(payment.isValid())));
  infoLabel_->setText(infoText(payment));
  dateLabel_->setText(payment.formattedCheckDate());
  paymentIdentifier_ = payment.identifier();
  // The split between amount and date depends on the date's text, so a reused cell must be laid
  // out again.
  setNeedsLayout();
}

std::string MTPaymentHistoryTableViewCell::infoText(const MTPaymentHistoryEntryDO& payment) {
  return KVFormat::format("#%@ · %@", {payment.formattedCheckNum(), payment.status()});
}
