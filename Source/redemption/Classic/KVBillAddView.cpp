/*
 * Turns key presses into a bill total and a tip, shown in two tappable boxes. A tap tells the
 * delegate which box is being edited, fetches the voucher from it and moves the editing flags. Key
 * presses then read the current amount, change it and write it back through store, which also
 * redraws the label. The amounts live in the delegate's typed amounts when it offers them and
 * otherwise in the voucher, so the view keeps no copy.
 */
#include "Source/redemption/Classic/KVBillAddView.h"

#include <limits>

#include "Source/backend/model/KVVoucher.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

std::shared_ptr<KVBillAddView> KVBillAddView::create(const ui::Rect& frame) {
  auto view = std::make_shared<KVBillAddView>(frame);
  // The boxes are built here and not in the constructor because awake takes a shared pointer to
  // the view, which needs an owner first.
  view->awake();
  return view;
}

KVBillAddView::KVBillAddView(const ui::Rect& frame) : ui::View(frame) {}

void KVBillAddView::awake() {
  auto makeBox = [this](std::shared_ptr<ui::Button>& box, std::shared_ptr<ui::Label>& title,
                        std::shared_ptr<ui::Label>& amount, const char* key, const char* identifier,
                        void (KVBillAddView::*action)()) {
    box = std::make_shared<ui::Button>(ui::Rect{}, ui::ButtonType::Custom);
    box->setAccessibilityIdentifier(identifier);
    box->setBackgroundColor(ui::Color::white());
    box->layer()->setBorderWidth(1);
    box->layer()->setBorderColor(UIColorMerchant::MTLightGrayColor());
    title = std::make_shared<ui::Label>();
    amount = std::make_shared<ui::Label>();
    amount->setTextAlignment(ui::TextAlignment::Right);
    // The labels lie over the box, so they take no touches and leave the tap to the button.
    title->setUserInteractionEnabled(false);
    amount->setUserInteractionEnabled(false);
    title->setTextColor(UIColorMerchant::MTMediumGrayColor());
    amount->setTextColor(UIColorMerchant::MTDarkGrayColor());
    title->setFont(UIFontRedemption1::MTRegularFontWithSize(18));
    amount->setFont(UIFontRedemption1::MTRegularFontWithSize(18));
    title->setText(KVLocalizedString(key));
    box->addSubview(title);
    box->addSubview(amount);
    addSubview(box);
    box->setTextEntry(true);
    // The view owns the box and the box owns this handler; a strong pointer here would keep the
    // view alive for good.
    std::weak_ptr<KVBillAddView> weak = sharedAs<KVBillAddView>();
    box->addTarget(
        this,
        [weak, action](ui::Control&) {
          if (auto self = weak.lock()) ((*self).*action)();
        },
        ui::ControlEvent::TouchUpInside);
  };
  makeBox(totalBillView_, totalBillTitleLabel_, totalBillAmountLabel_, "payments_checkout_total_long",
          "redemption_bill_total", &KVBillAddView::billTotalAction);
  makeBox(tipBillView_, tipBillTitleLabel_, tipBillAmountLabel_, "redemption_redemption_tip", "redemption_bill_tip",
          &KVBillAddView::tipAction);
}

void KVBillAddView::layoutSubviews() {
  ui::View::layoutSubviews();
  const ui::Rect b = bounds();
  const double boxHeight = 50;
  totalBillView_->setFrame({0, 0, b.width(), boxHeight});
  tipBillView_->setFrame({0, boxHeight + 10, b.width(), boxHeight});
  for (const auto& [title, amount] : {std::pair{totalBillTitleLabel_, totalBillAmountLabel_},
                                      std::pair{tipBillTitleLabel_, tipBillAmountLabel_}}) {
    // Each label gets half the box less a 12-point outer margin: at a width of 300 the title spans
    // 12 to 150 and the amount 150 to 288.
    title->setFrame({12, 0, b.width() / 2 - 12, boxHeight});
    amount->setFrame({b.width() / 2, 0, b.width() / 2 - 12, boxHeight});
  }
}

std::string KVBillAddView::formatted(std::int64_t amount) const {
  auto voucher = voucher_.lock();
  const std::string currency = voucher ? voucher->currency().value_or("") : std::string();
  return KVCurrencyAmount::formattedCurrency(currency, static_cast<double>(amount), false);
}

void KVBillAddView::billTotalAction() {
  auto delegate = delegate_.lock();
  if (!delegate) return;
  delegate->willEditTotalBill(*this);
  // The voucher must be set before the label is filled, since formatted takes the currency from it
  // and amount may take the value from it.
  voucher_ = delegate->voucherForUpdate();
  bringSubviewToFront(totalBillView_);
  totalBillView_->layer()->setBorderColor(UIColorMerchant::MTGreenColor());
  tipBillView_->layer()->setBorderColor(UIColorMerchant::MTLightGrayColor());
  totalBillAmountLabel_->setText(formatted(amount(false)));
  // A stored 1250 is replaced by the next digit. Zero needs no such mark, as appending to 0 gives
  // the digit itself.
  freshEntry_ = amount(false) != 0;
  editingTotalBill_ = true;
  editingTip_ = false;
}

void KVBillAddView::tipAction() {
  auto delegate = delegate_.lock();
  if (!delegate) return;
  delegate->willEditTipBill(*this);
  voucher_ = delegate->voucherForUpdate();
  bringSubviewToFront(tipBillView_);
  tipBillView_->layer()->setBorderColor(UIColorMerchant::MTGreenColor());
  totalBillView_->layer()->setBorderColor(UIColorMerchant::MTLightGrayColor());
  tipBillAmountLabel_->setText(formatted(amount(true)));
  freshEntry_ = amount(true) != 0;
  editingTotalBill_ = false;
  editingTip_ = true;
}

std::int64_t KVBillAddView::amount(bool tip) const {
  auto delegate = delegate_.lock();
  // Typed amounts win over the voucher, so what was typed is shown even while the voucher still
  // holds other values.
  if (auto* typed = delegate ? delegate->typedAmounts() : nullptr) return tip ? typed->tip : typed->bill;
  auto voucher = voucher_.lock();
  if (!voucher) return 0;
  return tip ? voucher->tipAmountValue() : voucher->amountSpentValue();
}

void KVBillAddView::store(std::int64_t amount) {
  auto voucher = voucher_.lock();
  // Without a live voucher nothing is stored, even when the delegate keeps the amounts itself.
  if (!voucher) return;
  // Deleting a digit comes through here too and counts as typing. Nothing in this class clears the
  // flag again.
  if (editingTotalBill_ || editingTip_) amountsTyped_ = true;
  auto delegate = delegate_.lock();
  auto* typed = delegate ? delegate->typedAmounts() : nullptr;
  if (editingTotalBill_) {
    if (typed) {
      typed->bill = amount;
    } else {
      voucher->setAmountSpentValue(amount);
    }
    totalBillAmountLabel_->setText(formatted(amount));
  } else if (editingTip_) {
    if (typed) {
      typed->tip = amount;
    } else {
      voucher->setTipAmountValue(amount);
    }
    tipBillAmountLabel_->setText(formatted(amount));
  }
}

void KVBillAddView::insertText(const std::string& text) {
  auto voucher = voucher_.lock();
  if (!voucher || (!editingTotalBill_ && !editingTip_)) return;
  // At most one editing flag is set at a time, so "not the total" means the tip here.
  std::int64_t amount = this->amount(!editingTotalBill_);
  // Digits apply one at a time (a paste is a row of key presses); anything else is no amount.
  for (const char c : text) {
    if (c < '0' || c > '9') continue;
    const std::int64_t digit = c - '0';
    if (freshEntry_) amount = 0;
    // Tested before multiplying, because signed overflow is undefined. With digit 7 the largest
    // amount let through is 922337203685477580, which gives exactly the 64-bit maximum; with digit
    // 8 that amount is refused.
    if (amount > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return;
    const std::int64_t next = amount * 10 + digit;
    // The limit applies to the formatted text, so currency signs and separators count as well as
    // digits. A refusal ends the whole input, but the digits before it stay stored.
    if (foundation::Text::utf16Length(formatted(next)) > kMaxFormattedLength) return;
    amount = next;
    // Cleared after the first accepted digit, so typing 7 then 5 over a stored 1250 gives 7, then
    // 75.
    freshEntry_ = false;
    store(amount);
  }
}

void KVBillAddView::deleteBackward() {
  auto voucher = voucher_.lock();
  if (!voucher || (!editingTotalBill_ && !editingTip_)) return;
  // Deleting edits the shown amount instead of starting afresh: 1250 becomes 125, and a following
  // 3 makes 1253.
  freshEntry_ = false;
  store(amount(!editingTotalBill_) / 10);
}
