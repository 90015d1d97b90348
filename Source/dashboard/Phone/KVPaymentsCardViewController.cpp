/*
 * Shows the last payment's amount with a status and date line, and opens the payment history on a
 * tap. A reload draws the info at hand, asks the payment client for the last payment and draws the
 * info that comes back. displayInfo decides texts, enabled state and the date kept for tracking
 * together, so defaultAction can rely on them matching what is on screen.
 */
#include "Source/dashboard/Phone/KVPaymentsCardViewController.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVPaymentAPIClient.h"
#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/dashboard/Data/MTLastPaymentText.h"
#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/dashboard/Tracking/KVDashboardTracking.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Image.h"

using namespace dashboard_style;

void KVPaymentsCardViewController::viewDidLoad() {
  KVDashboardCardViewController::viewDidLoad();
  paymentImageView_ = std::make_shared<ui::ImageView>(ui::Image::named("ic_payment"));
  paymentImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  paymentLabel_ = label(light(30), UIColorMerchant::MTMediumGrayColor());
  paymentLabel_->setAdjustsFontSizeToFitWidth(true);
  // Long amounts shrink to fit the line, from 30 points down to 15 at the least.
  paymentLabel_->setMinimumScaleFactor(0.5);
  paymentTitleLabel_ = label(light(14), UIColorMerchant::MTMediumGrayColor(), ui::TextAlignment::Left, 2);
  for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{paymentImageView_, paymentLabel_,
                                                                        paymentTitleLabel_}) {
    innerView()->addSubview(v);
  }
}

void KVPaymentsCardViewController::layoutCard(const ui::Rect& b) {
  const double h = b.size.height;
  paymentImageView_->setFrame(ui::Rect(14, 14, 26, 26));
  paymentLabel_->setFrame(ui::Rect(14, h / 2 - 22, b.size.width - 28, 40));
  paymentTitleLabel_->setFrame(ui::Rect(14, h / 2 + 20, b.size.width - 28, 40));
}

void KVPaymentsCardViewController::customize() {
  KVDashboardCardViewController::customize();
  paymentLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  paymentLabel_->setFont(light(30));
  paymentTitleLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  paymentTitleLabel_->setFont(light(14));
}

void KVPaymentsCardViewController::reloadDisplays() {
  displayInfo(dashboardInfo());
  loadingData(true);
  std::weak_ptr<KVPaymentsCardViewController> weak =
      std::static_pointer_cast<KVPaymentsCardViewController>(shared_from_this());
  // The error is not looked at: whatever info the client hands over is drawn, and a null info ends
  // up as "no payments". The weak pointer lets the card go away while the request runs.
  KVAPI::paymentClient()->getLastPaymentForDashboard(
      dashboardInfo(), [weak](const std::shared_ptr<KVDashboardInfo>& info, const auto&) {
        if (auto self = weak.lock()) {
          self->displayInfo(info);
          self->loadingData(false);
        }
      });
}

void KVPaymentsCardViewController::displayInfo(const std::shared_ptr<KVDashboardInfo>& info) {
  view();
  // Cleared before the early returns, otherwise a card without a payment would still report the
  // previous payment's date to tracking.
  shownPaymentDate_.reset();
  const auto amount = info ? info->paymentAmount() : std::nullopt;
  // Covers both a missing info and an info without an amount. The dashes mark the amount as not
  // known.
  if (!amount) {
    setCardEnabled(false);
    paymentLabel_->setText(fixedText("--"));
    paymentTitleLabel_->setText(localized("dashboard_dashboard_no_payments"));
    return;
  }
  // Here an amount is known but is zero or negative. The title is the same as above, while the
  // amount line stays blank instead of showing dashes.
  if (*amount <= 0) {
    paymentLabel_->setText("");
    paymentTitleLabel_->setText(localized("dashboard_dashboard_no_payments"));
    setCardEnabled(false);
    return;
  }
  // An info without a currency is formatted as US dollars.
  paymentLabel_->setText(
      KVCurrencyAmount::formattedCurrency(info->paymentCurrency().value_or("USD"), static_cast<double>(*amount)));
  const auto date = info->paymentDate();
  const std::string dateText = date ? NSDateAddon::localeDateString(*date) : std::string();
  // Tracking gets the date's own description, not the localized text shown on the card. Without a
  // date the field stays empty and is reported through orNA.
  if (date) shownPaymentDate_ = date->description();
  paymentTitleLabel_->setText(
      MTLastPaymentText::titleForStatus(info->paymentStatus(), dateText, "dashboard_dashboard_last_payment_date"));
  setCardEnabled(true);
}

void KVPaymentsCardViewController::defaultAction() {
  // The tap is tracked even when the card is disabled; only the push further down depends on the
  // enabled state.
  KVDashboardTracking::dashboardPaymentTileClickWithData(
      {{"paid_amount", orNA(paymentLabel_->text())}, {"payment_date", orNA(shownPaymentDate_)}});
  Tracking::GASendEventWithCategory("DASHBOARD", "PAYMENT_CLICK", std::nullopt, std::nullopt);
  if (isCardEnabled()) pushModule("MTPaymentHistoryPresenter");
}
