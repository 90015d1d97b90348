/*
 * Shows how often the deals were seen and over which period, and opens the matching report tab on
 * a tap. A reload draws the figures already held, requests the report, writes the chosen units and
 * days into the shared dashboard info and draws again. Text and tab are both derived from that
 * info, so they describe the same period. The failure of the last request travels separately, in
 * stateUnknown_, which displayInfo checks before it looks at any figure.
 */
#include "Source/dashboard/Phone/KVImpactReportCardViewController.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVImpactReportAPIClient.h"
#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/backend/model/KVImpactReport.h"
#include "Source/backend/model/KVImpactReportItem.h"
#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/dashboard/Tracking/KVDashboardTracking.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/NumberFormatter.h"

using namespace dashboard_style;

void KVImpactReportCardViewController::viewDidLoad() {
  KVDashboardCardViewController::viewDidLoad();
  unitsLabel_ = label(light(30), UIColorMerchant::MTKolvaneGreenColor());
  periodLabel_ = label(light(14), UIColorMerchant::MTMediumGrayColor(), ui::TextAlignment::Left, 2);
  innerView()->addSubview(unitsLabel_);
  innerView()->addSubview(periodLabel_);
}

void KVImpactReportCardViewController::layoutCard(const ui::Rect& b) {
  const double h = b.size.height;
  // Number and caption sit on either side of the vertical centre. With a height of 150 the number
  // covers 35 to 77 and the caption 79 to 119.
  unitsLabel_->setFrame(ui::Rect(20, h / 2 - 40, b.size.width - 60, 42));
  periodLabel_->setFrame(ui::Rect(20, h / 2 + 4, b.size.width - 40, 40));
}

void KVImpactReportCardViewController::customize() {
  KVDashboardCardViewController::customize();
  unitsLabel_->setTextColor(UIColorMerchant::MTKolvaneGreenColor());
  unitsLabel_->setFont(light(30));
  periodLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  periodLabel_->setFont(light(14));
  auto info = dashboardInfo();
  // Until days have been stored in the info the card cannot be tapped. A successful request sets
  // the state again from the figures it brings.
  setCardEnabled(info && info->impactReportDays().has_value());
}

void KVImpactReportCardViewController::reloadDisplays() {
  // Draws the held figures first, so the card has content while the request runs.
  displayInfo(dashboardInfo());
  loadingData(true);
  // The request may outlast the card, so the callback holds it weakly and gives up if it is gone.
  // shared_from_this requires that a shared_ptr already owns the card.
  std::weak_ptr<KVImpactReportCardViewController> weak =
      std::static_pointer_cast<KVImpactReportCardViewController>(shared_from_this());
  KVAPI::impactReportClient()->getReportForAllDealsWithCompletion(
      [weak](const std::shared_ptr<KVImpactReport>& report, const KVImpactReportAPIClient::Error& error) {
        auto self = weak.lock();
        if (!self) return;
        // The info is read again when the answer arrives, so the figures go into the one the card
        // holds then, not the one held when the request started.
        auto info = self->dashboardInfo();
        // A failure skips the block below, which leaves units, days and the enabled state as they
        // were. The next success clears the flag.
        self->stateUnknown_ = error.has_value();
        if (!self->stateUnknown_ && info) {
          std::int64_t units = 0;
          std::int64_t days = 0;
          // A missing or empty report leaves both values at 0, which disables the card and selects
          // the "no data" text.
          if (report && !report->isEmptyReport()) {
            auto count = [](const std::shared_ptr<KVImpactReportItem>& item) {
              return item ? item->kolvaneValue() : 0;
            };
            const auto month = count(report->impressions30Days());
            const auto week = count(report->impressions7Days());
            const auto yesterday = count(report->impressionsYesterday());
            // The longest period with at least one view wins. With month 0, week 12 and yesterday
            // 3, the card gets 12 units and 7 days.
            if (month >= 1) {
              units = month, days = 30;
            } else if (week >= 1) {
              units = week, days = 7;
            } else if (yesterday >= 1) {
              units = yesterday, days = 1;
            }
          }
          info->setImpactReportUnits(units);
          info->setImpactReportDays(days);
          self->setCardEnabled(days != 0);
        }
        self->displayInfo(info);
        self->loadingData(false);
      });
}

void KVImpactReportCardViewController::displayInfo(const std::shared_ptr<KVDashboardInfo>& info) {
  // Makes sure the view is loaded, because the labels do not exist before viewDidLoad.
  view();
  if (stateUnknown_) {
    unitsLabel_->setText(fixedText("- - -"));
    periodLabel_->setText("");
    return;
  }
  const auto units = info ? info->impactReportUnitsValue() : 0;
  const auto days = info ? info->impactReportDaysValue() : 0;
  if (units != 0 && days != 0) {
    foundation::NumberFormatter formatter(foundation::NumberFormatter::Style::Decimal);
    unitsLabel_->setText(formatter.string(static_cast<long long>(units)));
    // Any non-zero number of days other than 7 or 1 gets the month text, so a new period needs its
    // own case here and in timeSlotForDashboardInfo.
    periodLabel_->setText(localized(days == 7   ? "impactreport_seen_on_kolvane_week"
                                    : days == 1 ? "impactreport_seen_on_kolvane_yesterday"
                                                : "impactreport_seen_on_kolvane_month"));
  } else {
    unitsLabel_->setText(fixedText("- - -"));
    periodLabel_->setText(localized("impactreport_no_data_tile"));
  }
}

int KVImpactReportCardViewController::timeSlotForDashboardInfo(const std::shared_ptr<KVDashboardInfo>& info) {
  const auto days = info ? info->impactReportDaysValue() : 0;
  return days == 30 ? 2 : days == 7 ? 1 : 0;
}

void KVImpactReportCardViewController::defaultAction() {
  // A tap on a disabled card ends here, before tracking, so it is not counted either.
  if (!isCardEnabled()) return;
  KVDashboardTracking::dashboardImpactReportTileClickWithData({{"amount", orNA(unitsLabel_->text())}});
  Tracking::GASendEventWithCategory("DASHBOARD", "IMPACT_CLICK", std::nullopt, std::nullopt);
  // The tab is worked out before the push and captured by value, so a later change of the info
  // does not affect it.
  const int tab = timeSlotForDashboardInfo(dashboardInfo());
  pushModule("MTImpactReportPresenter", [tab](MTAbstractPresenter& presenter) {
    // A presenter without the tab protocol is still pushed, just without a chosen tab.
    if (auto tabs = dynamic_cast<MTImpactReportTabProtocol*>(&presenter)) tabs->setDefaultTab(tab);
  });
}
