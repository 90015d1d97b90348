/*
 * Builds, fills and measures the table row that describes the voucher. create makes the labels and
 * the button and then styles them, and setupWithVoucher writes the texts for one voucher. A single
 * routine, layoutAt, serves both heightForWidth and layoutSubviews, so the height the table
 * reserves and the frames that are set follow the same rules. A tap on the button goes to the
 * delegate, which owns the expanded state; the cell stores none of it.
 */
#include "Source/vouchers/Detail/VoucherDetailStatusTableViewCell.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSStringRedemption.h"
#include "Source/uikit/KVAttributedText.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/vouchers/Common/VoucherLabelText.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace {

// A missing text becomes an empty one, which also clears what a reused cell showed before.
void setOptionalText(ui::Label& label, const std::optional<std::string>& text) { label.setText(text.value_or("")); }
}  // namespace

std::shared_ptr<VoucherDetailStatusTableViewCell> VoucherDetailStatusTableViewCell::create() {
  auto cell = std::make_shared<VoucherDetailStatusTableViewCell>();
  // The labels are created through pointers to the members, so a new label must be added to this
  // list or awakeFromNib will dereference a null pointer.
  for (auto* label : {&cell->dealTitleLabel, &cell->optionTitleLabel, &cell->purchasedDateLabel, &cell->voucherPriceLabel,
                      &cell->statusLabel, &cell->postRedemptionStatusLabel, &cell->finePrintLabel,
                      &cell->finePrintTextLabel, &cell->redeemTextLabel}) {
    *label = std::make_shared<ui::Label>();
    cell->contentView()->addSubview(*label);
  }
  cell->expandButton = std::make_shared<ui::Button>();
  cell->expandButton->setAccessibilityLabel("voucher_detail_fine_print");
  // The cell owns the button and the button owns this callback, so capturing the cell strongly
  // would form a cycle that keeps both alive.
  std::weak_ptr<VoucherDetailStatusTableViewCell> weak = cell;
  cell->expandButton->addTarget(
      cell.get(), [weak](ui::Control&) {
        if (auto self = weak.lock()) self->expandButtonTapped();
      },
      ui::ControlEvent::TouchUpInside);
  cell->contentView()->addSubview(cell->expandButton);
  // Called by hand because the cell is built in code; it has to follow the creation of the labels
  // and the button, which it styles.
  cell->awakeFromNib();
  return cell;
}

void VoucherDetailStatusTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  dealTitleLabel->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  dealTitleLabel->setTextColor(UIColorMerchant::MTDarkGrayColor());
  // Zero lines means no limit, so long titles wrap and layoutAt measures their full height.
  dealTitleLabel->setNumberOfLines(0);
  optionTitleLabel->setFont(UIFontRedemption1::MTLightFontWithSize(14));
  optionTitleLabel->setTextColor(UIColorMerchant::MTMediumGrayColor());
  optionTitleLabel->setNumberOfLines(0);
  finePrintLabel->setFont(UIFontRedemption1::MTSemiBoldFontWithSize(12));
  finePrintLabel->setTextColor(UIColorMerchant::MTDarkGrayColor());
  finePrintTextLabel->setFont(UIFontRedemption1::MTSemiBoldFontWithSize(12));
  finePrintTextLabel->setTextColor(UIColorMerchant::MTDarkGrayColor());
  finePrintTextLabel->setNumberOfLines(0);
  redeemTextLabel->setFont(UIFontRedemption1::MTLightItalicFontWithSize(12));
  redeemTextLabel->setTextColor(UIColorMerchant::MTDarkGrayColor());
  redeemTextLabel->setNumberOfLines(0);
  expandButton->titleLabel()->setFont(UIFontRedemption::MXIconFontWithSize(10));
  expandButton->setTitle(UIFontRedemption::MXDownCarotCharater());
  expandButton->setTitleColor(UIColorMerchant::MTDarkGrayColor());
  // The heading is the same for every voucher, so it is set once here and not in setupWithVoucher.
  finePrintLabel->setText(KVLocalizedString("voucher_voucher_fineprint"));
}

void VoucherDetailStatusTableViewCell::setupWithVoucher(
    const VoucherDetailDO& voucher, const std::shared_ptr<VoucherDetailStatusTableViewCellDelegate>& newDelegate) {
  // Held weakly, so the cell does not keep the screen alive. It may be null, as it is for the cell
  // used just for measuring.
  delegate = newDelegate;
  setOptionalText(*dealTitleLabel, voucher.dealTitle);
  setOptionalText(*optionTitleLabel, voucher.optionTitle);
  const auto& caption = VoucherLabelText::captionAttributes();
  const auto& value = VoucherLabelText::valueAttributes();
  purchasedDateLabel->setAttributedText(
      VoucherLabelText::attributedText(KVLocalizedString("voucher_search_purchased"), caption, voucher.formattedPurchaseDate, value));
  voucherPriceLabel->setAttributedText(
      VoucherLabelText::attributedText(KVLocalizedString("voucher_search_price"), caption, voucher.formattedVoucherPrice, value));
  // The caption alone turns to the alert style for an expired voucher; the date beside it keeps
  // the normal value style.
  statusLabel->setAttributedText(VoucherLabelText::attributedText(
      voucher.status, voucher.expired ? VoucherLabelText::alertCaptionAttributes() : caption, voucher.formattedStatusDate,
      value));
  postRedemptionStatusLabel->setAttributedText(VoucherLabelText::attributedText(
      voucher.postRedemptionStatus, caption, voucher.formattedPostRedemptionStatusDate, value));
  std::optional<ui::AttributedString> finePrint;
  // Collapsed fine print is not converted at all, and the label is emptied below, so it takes no
  // height.
  if (voucher.finePrintExpanded && voucher.finePrint) {
    // The fine print comes from the back end: a safe subset of HTML, nothing loaded or run.
    if (auto styled = NSStringRedemption::htmlWithFont(*voucher.finePrint, "OpenSans-Regular", 12)) {
      finePrint = KVAttributedText::fromStyledText(*styled, UIColorMerchant::MTDarkGrayColor(),
                                                   UIColorMerchant::MTKolvaneGreenColor());
    }
  }
  // Also empty when the conversion gives no result; the label is then cleared, so that a reused
  // cell does not show the text of another voucher.
  if (finePrint) {
    finePrintTextLabel->setAttributedText(finePrint);
  } else {
    finePrintTextLabel->setText("");
  }
  redeemTextLabel->setText(voucher.expired ? voucher.formattedExpiredTipText.value_or("") : std::string());
  // The new texts can change the height of each label, so the frames have to be worked out again.
  setNeedsLayout();
}

void VoucherDetailStatusTableViewCell::expandButtonTapped() {
  if (auto target = delegate.lock()) target->toggleFinePrint(*this);
}

// Stacks the labels from the top and returns the total height; frames are set just when apply is
// true, so measuring leaves the frames as they are. With each placed label empty the result is 12
// + 6 + 24 + 8 = 50, the fine print heading being counted even when there is no fine print.
double VoucherDetailStatusTableViewCell::layoutAt(double width, bool apply) {
  const double inset = 16, inner = width - 2 * inset;
  double y = 12;
  auto place = [&](const std::shared_ptr<ui::Label>& label, double gap) {
    // Texts are set either plain or attributed, so a label counts as empty only when both are
    // empty.
    const bool empty = label->text().empty() && (!label->attributedText() || label->attributedText()->string().empty());
    if (empty) {
      // An empty label is collapsed to height 0 and takes no gap, so the next one moves up to its
      // place.
      if (apply) label->setFrame({inset, y, inner, 0});
      return;
    }
    // Labels are at least 16 high, and the 10000 leaves room for any usual text. At a width of 320
    // the text gets 288; a title 40 high with gap 2 moves y from 12 to 54.
    const double height = std::max(16.0, label->sizeThatFits({inner, 10000}).height);
    if (apply) label->setFrame({inset, y, inner, height});
    y += height + gap;
  };
  place(dealTitleLabel, 2);
  place(optionTitleLabel, 10);
  place(purchasedDateLabel, 4);
  place(voucherPriceLabel, 4);
  place(statusLabel, 4);
  place(postRedemptionStatusLabel, 4);
  y += 6;
  if (apply) {
    finePrintLabel->setFrame({inset, y, inner - 32, 18});
    // The 32-point button is centred on the 18-point heading: y - 7 + 16 and y + 9 are the same
    // line. At width 320 the heading ends at 272, exactly where the button starts.
    expandButton->setFrame({width - inset - 32, y - 7, 32, 32});
  }
  y += 24;
  place(finePrintTextLabel, 6);
  place(redeemTextLabel, 6);
  return y + 8;
}

// Needs setupWithVoucher first, since the height depends on the texts the labels hold at this
// moment.
double VoucherDetailStatusTableViewCell::heightForWidth(double width) { return layoutAt(width, false); }

void VoucherDetailStatusTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  layoutAt(contentView()->bounds().width(), true);
}
