/*
 * Builds a voucher screen as one scrolling column and fills it from the voucher. Views are created
 * in loadView(), and the other methods use them without a null check, so it has to run first.
 * Filling changes texts, fonts and hidden flags, which alter the heights, so it ends by asking for
 * a layout; that pass measures the labels again and sets the scrollable height. The OK button
 * leads to doneAction(), which pops the screen.
 */
#include "Source/redemption/Classic/KVVoucherViewController.h"

#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/Classic/KVVoucherStatusText.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/shell/NSStringRedemption.h"
#include "Source/uikit/KVAttributedText.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/Text.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"

namespace {
constexpr double kMargin = 20;
}  // namespace

void KVVoucherViewController::loadView() {
  KVViewController::loadView();
  scrollView_ = std::make_shared<ui::ScrollView>();
  view()->addSubview(scrollView_);
  // The loop takes the members' addresses because it assigns the labels themselves; copies of
  // these null pointers would leave the members unset.
  for (auto* label : {&valueLabel_, &infoLabel_, &finePrintTitleLabel_, &expirationTitleLabel_, &statusTitleLabel_,
                      &securityCodeTitleLabel_, &finePrintLabel_, &expirationLabel_, &statusLabel_, &securityCodeLabel_}) {
    *label = std::make_shared<ui::Label>();
    (*label)->setNumberOfLines(0);
    scrollView_->addSubview(*label);
  }
  dealImageView_ = std::make_shared<ui::ImageView>();
  dealImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  // Aspect fill can draw beyond the frame, so without clipping the image could cover the labels
  // around it.
  dealImageView_->setClipsToBounds(true);
  dealImageView_->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  scrollView_->addSubview(dealImageView_);
  firstButton_ = KVButton::create<KVPrimaryButton>();
  firstButton_->setAccessibilityIdentifier("voucher_ok");
  scrollView_->addSubview(firstButton_);
  // The controller owns the button and the button keeps this closure, so a strong pointer here
  // would form a cycle and neither would be freed.
  std::weak_ptr<KVVoucherViewController> weak = sharedAs<KVVoucherViewController>();
  firstButton_->addTarget(
      this,
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->doneAction();
      },
      ui::ControlEvent::TouchUpInside);
}

void KVVoucherViewController::viewDidLayoutSubviews() {
  KVViewController::viewDidLayoutSubviews();
  const ui::Rect bounds = view()->bounds();
  scrollView_->setFrame(bounds);
  // A view 320 wide leaves 280 for the content; one narrower than both margins gives 0 rather than
  // a negative width.
  const double width = std::max(0.0, bounds.width() - 2 * kMargin);
  double y = 16;
  // Places a label at y and moves y below it. A hidden label takes no room, while a visible empty
  // one has no height but still adds its gap: a voucher without expiry leaves 2 + 12 = 14 points
  // there.
  auto place = [&](const std::shared_ptr<ui::Label>& label, double gap) {
    if (label->isHidden()) return;
    const double height = label->text().empty() ? 0 : label->sizeThatFits({width, 10000}).height;
    label->setFrame({kMargin, y, width, height});
    y += height + gap;
  };
  place(valueLabel_, 2);
  place(infoLabel_, 12);
  // At a width of 280 the image is 168 high, and y moves on by 184 with the gap.
  dealImageView_->setFrame({kMargin, y, width, std::round(width * 0.6)});
  y += std::round(width * 0.6) + 16;
  for (const auto& [title, value] : {std::pair{statusTitleLabel_, statusLabel_}, std::pair{securityCodeTitleLabel_, securityCodeLabel_},
                                     std::pair{expirationTitleLabel_, expirationLabel_}}) {
    place(title, 2);
    place(value, 12);
  }
  place(finePrintTitleLabel_, 2);
  place(finePrintLabel_, 16);
  firstButton_->setFrame({kMargin, y, width, 48});
  y += 48 + 24;
  scrollView_->setContentSize({bounds.width(), y});
}

void KVVoucherViewController::customize() {
  KVViewController::customize();
  view()->setBackgroundColor(ui::Color::white());
  valueLabel_->setFont(UIFontRedemption1::MTBoldFontWithSize(15));
  infoLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(18));
  for (const auto& title : {securityCodeTitleLabel_, expirationTitleLabel_, statusTitleLabel_, finePrintTitleLabel_}) {
    title->setFont(UIFontRedemption1::MTBoldFontWithSize(12));
  }
  // The status value is left out because its font depends on the voucher's status;
  // setupVoucherInfo() picks it.
  for (const auto& value : {securityCodeLabel_, expirationLabel_, finePrintLabel_}) {
    value->setFont(UIFontRedemption1::MTLightFontWithSize(12));
  }
  view()->setNeedsLayout();
}

// Sets only the texts that are the same for each voucher; the status and expiry titles depend on
// its state and are set in setupVoucherInfo().
void KVVoucherViewController::localize() {
  securityCodeTitleLabel_->setText(KVLocalizedString("voucher_voucher_code"));
  finePrintTitleLabel_->setText(KVLocalizedString("voucher_voucher_fineprint"));
  firstButton_->setTitle(KVLocalizedString("general_general_ok"));
  setTitle(KVLocalizedString("payments_checkout_kolvane"));
}

void KVVoucherViewController::doneAction() {
  if (!isSafePushPop()) return;
  if (auto navigation = navigationController()) navigation->popViewController(true);
}

// Can run again for another voucher or changed attributes, so fonts, colours and hidden flags that
// a case may alter are first set back or recomputed. Without a voucher nothing changes.
void KVVoucherViewController::setupVoucherInfo() {
  if (!voucher_) return;
  const KVVoucher& voucher = *voucher_;
  auto option = voucher.option();
  auto deal = option ? option->deal() : nullptr;
  const std::string value = KVLocalizedFormat(
      "voucher_voucher_credit_towards_ios",
      {KVCurrencyAmount::formattedCurrency(voucher.currency().value_or(""), static_cast<double>(voucher.currentDiscount()))});
  // Other voucher types show no value line, and the layout then starts with the option's title.
  valueLabel_->setHidden(voucher.voucherTypeValue() != 0);
  // Drops the strike-through that an earlier call may have left for an expired voucher.
  valueLabel_->setAttributedText(std::nullopt);
  valueLabel_->setText(value);
  valueLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  infoLabel_->setText(option ? option->title().value_or("") : "");
  if (deal && deal->largeImageUrl()) dealImageView_->setImageWithURL(*deal->largeImageUrl());

  statusTitleLabel_->setText(KVLocalizedString("voucher_voucher_status"));
  statusTitleLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  // Bold is the default; the used case, which shows a date, switches to light below, so a refill
  // has to start from bold again.
  statusLabel_->setFont(UIFontRedemption1::MTBoldFontWithSize(12));
  const auto status = KVVoucherStatusText::forVoucher(voucher);
  if (status.titleKey) statusTitleLabel_->setText(KVLocalizedString(*status.titleKey));
  if (status.titleColor) statusTitleLabel_->setTextColor(*status.titleColor);
  statusLabel_->setText(status.status);
  statusLabel_->setTextColor(status.statusColor.value_or(UIColorMerchant::MTDarkGrayColor()));
  if (status.statusIsDate) statusLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(12));
  // An expired voucher that can still be redeemed keeps its value unstruck, though its status
  // still reads expired.
  if (status.kind == KVVoucherStatusText::Kind::Expired && !voucher.isExpiredButRedeemable()) {
    ui::TextAttributes struck;
    struck.strikethroughStyle = ui::UnderlineStyle::Single;
    ui::AttributedString text(value);
    // The range is in UTF-16 units, not bytes: a euro sign is one unit but three bytes in UTF-8,
    // so value.size() would run past the end.
    text.addAttributes(struck, 0, foundation::Text::utf16Length(value));
    valueLabel_->setAttributedText(text);
  }
  securityCodeLabel_->setText(voucher.mainCode().value_or(""));
  const auto expires = voucher.expirationDate();
  expirationTitleLabel_->setText(expires ? KVLocalizedString("voucher_voucher_expires") : "");
  expirationLabel_->setText(expires ? NSDateAddon::localeDateString(*expires) : "");

  std::optional<std::string> finePrint = option ? option->finePrint() : std::nullopt;
  // The option's own fine print wins; an empty one counts as missing, so the deal's is used if
  // there is a deal.
  if ((!finePrint || finePrint->empty()) && deal) finePrint = deal->finePrint();
  const bool hasFinePrint = finePrint && !finePrint->empty();
  finePrintLabel_->setHidden(!hasFinePrint);
  finePrintTitleLabel_->setHidden(!hasFinePrint);
  if (hasFinePrint) {
    // Outside HTML goes through the safe reader: nothing is loaded, nothing runs.
    if (auto styled = NSStringRedemption::htmlWithFont(*finePrint, "OpenSans-Light", 12)) {
      finePrintLabel_->setAttributedText(
          KVAttributedText::fromStyledText(*styled, UIColorMerchant::MTMediumGrayColor(), UIColorMerchant::MTGreenColor()));
    }
  }
  view()->setNeedsLayout();
}
