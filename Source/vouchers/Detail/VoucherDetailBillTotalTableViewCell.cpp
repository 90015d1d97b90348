/*
 * Runs a table row with two amount fields that are edited in place. Setup fills the fields from
 * the voucher and makes the row their delegate; taps and the return key then move the editing
 * state from one field to the other. Callbacks from either field are merged, so the screen hears
 * about the row as a whole, with both amounts together. The screen is held weakly, and when it is
 * gone the callbacks do nothing.
 */
#include "Source/vouchers/Detail/VoucherDetailBillTotalTableViewCell.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"

std::shared_ptr<VoucherDetailBillTotalTableViewCell> VoucherDetailBillTotalTableViewCell::create() {
  auto cell = std::make_shared<VoucherDetailBillTotalTableViewCell>();
  cell->trackBillTotalLabel = std::make_shared<ui::Label>();
  cell->billTotalLabel = std::make_shared<ui::Label>();
  cell->tipTotalLabel = std::make_shared<ui::Label>();
  cell->billAmountCurrencyLabel = CurrencyEditLabel::create();
  cell->tipAmountCurrencyLabel = CurrencyEditLabel::create();
  cell->totalBillView = std::make_shared<ui::View>();
  cell->totalTipView = std::make_shared<ui::View>();
  cell->totalBillView->addSubview(cell->billTotalLabel);
  cell->totalBillView->addSubview(cell->billAmountCurrencyLabel);
  cell->totalTipView->addSubview(cell->tipTotalLabel);
  cell->totalTipView->addSubview(cell->tipAmountCurrencyLabel);
  cell->contentView()->addSubview(cell->trackBillTotalLabel);
  cell->contentView()->addSubview(cell->totalBillView);
  cell->contentView()->addSubview(cell->totalTipView);
  // Called by hand, and last, because it dereferences the labels and views made above and takes a
  // shared pointer to the cell, which a constructor could not yet provide.
  cell->awakeFromNib();
  return cell;
}

void VoucherDetailBillTotalTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  trackBillTotalLabel->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  trackBillTotalLabel->setTextColor(UIColorMerchant::MTDarkGrayColor());
  for (const auto& label : {billTotalLabel, tipTotalLabel}) {
    label->setFont(UIFontRedemption1::MTRegularFontWithSize(12));
    label->setTextColor(UIColorMerchant::MTMediumGrayColor());
  }
  for (const auto& amount : {billAmountCurrencyLabel, tipAmountCurrencyLabel}) {
    amount->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
    // The amount is lighter while it is being edited and returns to dark grey afterwards.
    amount->setEditingTextColor(UIColorMerchant::MTLightGrayColor());
    amount->setNormalTextColor(UIColorMerchant::MTDarkGrayColor());
    amount->setMaxAllowedDigits(9);
    amount->setTextAlignment(ui::TextAlignment::Right);
  }
  billAmountCurrencyLabel->setAccessibilityLabel("voucher_detail_total_bill");
  tipAmountCurrencyLabel->setAccessibilityLabel("voucher_detail_total_tip");
  billTotalLabel->setText(KVLocalizedString("voucher_search_total_bill"));
  tipTotalLabel->setText(KVLocalizedString("voucher_search_total_tip"));
  trackBillTotalLabel->setText(KVLocalizedString("voucher_search_total_bill_title"));
  // The recognizers are held by views that the cell itself holds, so capturing a strong pointer
  // would form a cycle and the cell would never be freed.
  std::weak_ptr<VoucherDetailBillTotalTableViewCell> weak =
      std::static_pointer_cast<VoucherDetailBillTotalTableViewCell>(sharedAs<ui::View>());
  totalBillView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto self = weak.lock()) self->onBillLabelTapped();
  }));
  totalTipView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto self = weak.lock()) self->onTipLabelTapped();
  }));
}

// Can be called again for the same row, for instance on a table reload. It replaces the delegate
// every time, but refills each amount only when that would not discard what was typed.
void VoucherDetailBillTotalTableViewCell::setupWithVoucher(
    const VoucherDetailDO& voucher, const std::shared_ptr<VoucherDetailBillTotalTableViewCellDelegate>& newDelegate) {
  delegate = newDelegate;
  auto self = std::static_pointer_cast<VoucherDetailBillTotalTableViewCell>(sharedAs<ui::View>());
  const std::string currency = voucher.currency.value_or("");
  // An amount the merchant changed and the voucher does not hold yet stays typed; an unchanged
  // one follows the voucher, and one the voucher now holds (the update stored it) is its stored
  // amount from here on.
  auto follow = [&](CurrencyEditLabel& label, std::int64_t stored, ui::ReturnKeyType returnType) {
    // With 1000 stored and 1500 typed, a reload that still brings 1000 leaves the field alone;
    // once the voucher brings 1500, the field is set up from it again. A skipped field also keeps
    // the currency and return key of its earlier setup.
    if (!label.dirty() || label.amount() == stored) label.setUp(stored, currency, self, returnType);
  };
  // A total the voucher does not have is shown as 0. The two fields are judged separately, so an
  // edited bill does not hold back a new tip.
  follow(*billAmountCurrencyLabel, voucher.totalBill.value_or(0), ui::ReturnKeyType::Next);
  follow(*tipAmountCurrencyLabel, voucher.totalTip.value_or(0), ui::ReturnKeyType::Send);
}

void VoucherDetailBillTotalTableViewCell::onBillLabelTapped() {
  // The other field leaves editing first, so the two are not both in the editing state.
  tipAmountCurrencyLabel->setEditing(false);
  billAmountCurrencyLabel->setEditing(true);
  billAmountCurrencyLabel->becomeFirstResponder();
}

void VoucherDetailBillTotalTableViewCell::onTipLabelTapped() {
  billAmountCurrencyLabel->setEditing(false);
  tipAmountCurrencyLabel->setEditing(true);
  tipAmountCurrencyLabel->becomeFirstResponder();
}

void VoucherDetailBillTotalTableViewCell::currencyLabelDidChangeEditing(CurrencyEditLabel&) {
  if (auto target = delegate.lock()) {
    // Reports the state of the row, not of the field that called: if the bill has stopped editing
    // while the tip is being edited, the screen still gets true.
    target->billSectionChangingEditing(billAmountCurrencyLabel->editing() || tipAmountCurrencyLabel->editing());
  }
}

void VoucherDetailBillTotalTableViewCell::currencyLabelDidChangeAmount(CurrencyEditLabel&, std::int64_t) {
  if (auto target = delegate.lock()) {
    // Both amounts are sent whichever one changed, so the receiver need not remember the other: a
    // tip changed to 700 beside a bill of 5000 arrives as 5000 and 700.
    target->billSectionDataChanged(billAmountCurrencyLabel->amount(), tipAmountCurrencyLabel->amount());
  }
}

void VoucherDetailBillTotalTableViewCell::currencyLabelDidPressReturn(CurrencyEditLabel& label) {
  // One delegate serves both fields, so the sender is told apart by its address. Return on the
  // bill only moves on to the tip and sends nothing.
  if (&label == billAmountCurrencyLabel.get()) {
    billAmountCurrencyLabel->setEditing(false);
    tipAmountCurrencyLabel->setEditing(true);
    tipAmountCurrencyLabel->becomeFirstResponder();
    return;
  }
  // Both fields are closed and the focus is given up before the screen is asked to send, so the
  // row is out of editing by the time the update starts.
  billAmountCurrencyLabel->setEditing(false);
  tipAmountCurrencyLabel->setEditing(false);
  tipAmountCurrencyLabel->resignFirstResponder();
  if (auto target = delegate.lock()) {
    target->billSectionRequiresUpdateBill(billAmountCurrencyLabel->amount(), tipAmountCurrencyLabel->amount());
  }
}

void VoucherDetailBillTotalTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // Leaves a margin of 16 on each side: a content width of 320 gives 288, and each caption and
  // amount gets half of that, 144.
  const double width = contentView()->bounds().width() - 32;
  trackBillTotalLabel->setFrame({16, 14, width, 22});
  totalBillView->setFrame({16, 44, width, 36});
  totalTipView->setFrame({16, 84, width, 36});
  // These frames are relative to the two container views, so the same numbers serve both lines.
  // The containers end at 80 and 120, within the row height of 132.
  for (const auto& [caption, amount] : {std::pair{billTotalLabel, billAmountCurrencyLabel},
                                        std::pair{tipTotalLabel, tipAmountCurrencyLabel}}) {
    caption->setFrame({0, 8, width / 2, 20});
    amount->setFrame({width / 2, 4, width / 2, 28});
  }
}
