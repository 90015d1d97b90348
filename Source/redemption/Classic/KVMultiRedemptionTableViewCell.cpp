/*
 * Builds one voucher card and fills it from a KVVoucher. create() makes the cell and runs awake(),
 * which builds the labels and button once; setupForVoucher() then rewrites texts, fonts, colours
 * and the button state for each voucher shown. The same fill and layout code serves drawing and
 * measuring: calculateHeightForVoucher() fills the cell and returns the result of
 * layoutForWidth(), which layoutSubviews() also calls. A press on the button goes through
 * buttonAction() to the weakly held delegate.
 */
#include "Source/redemption/Classic/KVMultiRedemptionTableViewCell.h"

#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/Classic/KVVoucherStatusText.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace {
// kOuter is the margin at each side of the white card, with half of it above and half below;
// kInner is the padding within the card.
constexpr double kOuter = 10;
constexpr double kInner = 14;
}  // namespace

std::shared_ptr<KVMultiRedemptionTableViewCell> KVMultiRedemptionTableViewCell::create() {
  // awake() needs a shared pointer to the cell for the button's handler, and none can be had while
  // the constructor runs, so the set-up is a second step here.
  auto cell = std::make_shared<KVMultiRedemptionTableViewCell>();
  cell->awake();
  return cell;
}

KVMultiRedemptionTableViewCell::KVMultiRedemptionTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}

void KVMultiRedemptionTableViewCell::awake() {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  innerView_ = std::make_shared<ui::View>();
  innerView_->setBackgroundColor(ui::Color::white());
  innerView_->layer()->setShadowColor(ui::Color::black());
  innerView_->layer()->setShadowOpacity(0.17);
  innerView_->layer()->setShadowOffset({1, 1.5});
  contentView()->addSubview(innerView_);
  // The loop goes over the addresses of the members so that each new label lands in the member
  // itself; looping over copies of the pointers would leave the members null.
  for (auto* label : {&valueLabel_, &infoLabel_, &expirationTitleLabel_, &statusTitleLabel_, &securityCodeTitleLabel_,
                      &expirationLabel_, &statusLabel_, &securityCodeLabel_}) {
    *label = std::make_shared<ui::Label>();
    (*label)->setNumberOfLines(0);
    innerView_->addSubview(*label);
  }
  valueLabel_->setFont(UIFontRedemption1::MTBoldFontWithSize(15));
  valueLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  infoLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(18));
  for (const auto& title : {expirationTitleLabel_, statusTitleLabel_, securityCodeTitleLabel_}) {
    title->setFont(UIFontRedemption1::MTBoldFontWithSize(12));
    title->setTextColor(UIColorMerchant::MTDarkGrayColor());
  }
  securityCodeLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(12));
  expirationLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(12));
  securityCodeTitleLabel_->setText(KVLocalizedString("voucher_voucher_code"));
  actionButton_ = KVButton::create<KVPrimaryButton>();
  actionButton_->setAccessibilityIdentifier("redemption_row_redeem");
  actionButton_->setTitle(KVLocalizedString("redemption_redeem"));
  innerView_->addSubview(actionButton_);
  // The cell owns the button and the button keeps the handler, so a strong pointer here would keep
  // the cell alive for good.
  std::weak_ptr<KVMultiRedemptionTableViewCell> weak = sharedAs<KVMultiRedemptionTableViewCell>();
  actionButton_->addTarget(
      this,
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->buttonAction();
      },
      ui::ControlEvent::TouchUpInside);
}

// Undoes what an expired voucher leaves behind, the struck-through amount and the italic font.
// setupForVoucher() resets these too, because the sizing cell is refilled again and again without
// passing through here.
void KVMultiRedemptionTableViewCell::prepareForReuse() {
  ui::TableViewCell::prepareForReuse();
  valueLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  valueLabel_->setAttributedText(std::nullopt);
  valueLabel_->setText("");
  infoLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(18));
}

void KVMultiRedemptionTableViewCell::setupForVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                                     const std::shared_ptr<KVMultiRedemptionTableViewCellDelegate>& delegate) {
  voucher_ = voucher;
  delegate_ = delegate;
  if (!voucher) return;
  auto option = voucher->option();
  const std::string currency = voucher->currency().value_or("");
  const std::string value = KVLocalizedFormat(
      "voucher_voucher_credit_towards_ios",
      {KVCurrencyAmount::formattedCurrency(currency, static_cast<double>(option ? option->valueAmountValue() : 0))});
  // Only type 0 shows the amount. layoutForWidth() gives a hidden label no height, so this has to
  // be set before the layout.
  valueLabel_->setHidden(voucher->voucherTypeValue() != 0);
  // The attributed text is cleared first so that the strike-through of an earlier expired voucher
  // doesn't carry over to this one.
  valueLabel_->setAttributedText(std::nullopt);
  valueLabel_->setText(value);
  // Disabled until the status proves otherwise: only a valid voucher, or an expired one that is
  // still redeemable, turns the button on below.
  actionButton_->setEnabled(false);
  infoLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(18));
  infoLabel_->setText(option ? option->title().value_or("") : "");
  actionButton_->setTitle(KVLocalizedString("redemption_redeem"));
  statusTitleLabel_->setText(KVLocalizedString("voucher_voucher_status"));
  statusTitleLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  statusLabel_->setFont(UIFontRedemption1::MTBoldFontWithSize(12));
  const auto status = KVVoucherStatusText::forVoucher(*voucher);
  // The title key and colour are optional. The defaults set above stay when the status brings
  // none.
  if (status.titleKey) statusTitleLabel_->setText(KVLocalizedString(*status.titleKey));
  if (status.titleColor) statusTitleLabel_->setTextColor(*status.titleColor);
  statusLabel_->setText(status.status);
  statusLabel_->setTextColor(status.statusColor.value_or(UIColorMerchant::MTDarkGrayColor()));
  if (status.statusIsDate) statusLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(12));
  if (status.kind == KVVoucherStatusText::Kind::Expired) {
    ui::TextAttributes struck;
    struck.strikethroughStyle = ui::UnderlineStyle::Single;
    ui::AttributedString text(value);
    // The range is counted in UTF-16 units, not bytes: a euro sign is one unit but three bytes in
    // UTF-8, so value.size() would run past the end of the text.
    text.addAttributes(struck, 0, foundation::Text::utf16Length(value));
    valueLabel_->setAttributedText(text);
    // An expired voucher that can still be redeemed shows its current discount in place of the
    // option's title.
    if (voucher->isExpiredButRedeemable()) {
      actionButton_->setEnabled(true);
      infoLabel_->setText(KVLocalizedString("voucher_voucher_vireca") + " (" +
                          KVCurrencyAmount::formattedCurrency(currency, static_cast<double>(voucher->currentDiscount())) + ")");
      infoLabel_->setFont(UIFontRedemption1::MTLightItalicFontWithSize(18));
    }
  } else if (status.kind == KVVoucherStatusText::Kind::Valid) {
    actionButton_->setEnabled(true);
  }
  securityCodeLabel_->setText(voucher->mainCode().value_or(""));
  const auto expires = voucher->expirationDate();
  expirationTitleLabel_->setText(expires ? KVLocalizedString("voucher_voucher_expires") : "");
  expirationLabel_->setText(expires ? NSDateAddon::localeDateString(*expires) : "");
  setNeedsLayout();
}

// Overwrites the cell's voucher and clears its delegate, so call it on a cell kept for measuring,
// not on a row on screen, whose button would then report to nobody. A cell without a width yet is
// measured at 320.
double KVMultiRedemptionTableViewCell::calculateHeightForVoucher(const std::shared_ptr<KVVoucher>& voucher) {
  setupForVoucher(voucher, nullptr);
  const double width = bounds().width() > 0 ? bounds().width() : 320;
  return layoutForWidth(width);
}

void KVMultiRedemptionTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  layoutForWidth(bounds().width());
}

double KVMultiRedemptionTableViewCell::layoutForWidth(double width) {
  // At width 320 this gives 320 - 20 - 28 = 272, and the card below becomes 272 + 28 = 300 wide.
  const double inner = std::max(0.0, width - 2 * kOuter - 2 * kInner);
  double y = kInner;
  auto place = [&](const std::shared_ptr<ui::Label>& label, double x, double w, double gap) {
    // A hidden or empty label takes no height, but its gap is still added. The lambda reads y by
    // reference, so y must be moved on between stacked labels.
    const double height = label->isHidden() || label->text().empty() ? 0 : label->sizeThatFits({w, 1000}).height;
    label->setFrame({x, y, w, height});
    return height + gap;
  };
  y += place(valueLabel_, kInner, inner, 2);
  y += place(infoLabel_, kInner, inner, 10);
  const double column = inner / 3;
  double rowHeight = 0;
  double x = kInner;
  for (const auto& [title, value] : {std::pair{statusTitleLabel_, statusLabel_},
                                     std::pair{securityCodeTitleLabel_, securityCodeLabel_},
                                     std::pair{expirationTitleLabel_, expirationLabel_}}) {
    // Each column starts again at the same top. The tallest of the three sets the row height, so a
    // status that wraps pushes the button down instead of running under it.
    const double top = y;
    const double titleHeight = place(title, x, column - 6, 2);
    y += titleHeight;
    const double valueHeight = place(value, x, column - 6, 0);
    rowHeight = std::max(rowHeight, titleHeight + valueHeight);
    y = top;
    x += column;
  }
  y += rowHeight + 12;
  actionButton_->setFrame({kInner, y, inner, 44});
  y += 44 + kInner;
  innerView_->setFrame({kOuter, kOuter / 2, inner + 2 * kInner, y});
  // The card starts at 5 and is y high, which leaves 5 below it. With y at 168 the row takes 178.
  return y + kOuter;
}

void KVMultiRedemptionTableViewCell::buttonAction() {
  if (auto delegate = delegate_.lock()) delegate->didTouchUpInsideActionButtonInCell(*this);
}
