/*
 * Turns one tile's data into ready-made strings and hands them to the tile's view. A reload asks
 * the interactor for the tile's info, passes the loading state to the view, runs the four
 * formatters over that info in place and displays it; when the interactor has none, the info held
 * from the last reload is formatted and shown again. The same object can thus be formatted more
 * than once, so each formatter must overwrite or clear what it wrote before. The view is held
 * weakly, and a reload without one still updates the held info.
 */
#include "Source/dashboard/Module/MTDashboardTilePresenter.h"

#include <algorithm>

#include "Source/dashboard/Data/MTDashboardBoxTileDO.h"
#include "Source/dashboard/Data/MTDashboardDataManager.h"
#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/dashboard/Module/MTDashboardTileViewProtocol.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"

namespace {

// Shared by the counts and the review rating: at most one fraction digit, so a rating can show a
// decimal while whole counts show none.
foundation::NumberFormatter countFormatter() {
  foundation::NumberFormatter formatter(foundation::NumberFormatter::Style::Decimal);
  formatter.setUsesGroupingSeparator(true);
  formatter.setMaximumFractionDigits(1);
  return formatter;
}

}  // namespace

std::shared_ptr<MTDashboardTilePresenter> MTDashboardTilePresenter::presenterWithConfiguredDependencies(
    const std::shared_ptr<MTDashboardBoxTileDO>& tile) {
  // The interactor is given a shared pointer to the presenter, which exists only once make_shared
  // has returned, so the two are linked here and not in the constructor.
  auto presenter = std::make_shared<MTDashboardTilePresenter>();
  presenter->tile_ = tile;
  presenter->interactor_ = std::make_shared<MTDashboardInteractor>(MTDashboardDataManager::sharedDataManager());
  presenter->interactor_->setPresenter(std::static_pointer_cast<MTDashboardInteractorOutputProtocol>(presenter));
  return presenter;
}

void MTDashboardTilePresenter::setView(const std::shared_ptr<ui::ViewController>& view) {
  MTAbstractPresenter::setView(view);
  // A controller that doesn't implement the tile protocol leaves view_ empty, and reloads then
  // skip their view calls.
  view_ = std::dynamic_pointer_cast<MTDashboardTileViewProtocol>(view);
}

// Gives null when the storyboard, the tile or the scene is missing, so callers must check the
// result.
std::shared_ptr<ui::ViewController> MTDashboardTilePresenter::prepareViewForPresentation() {
  auto storyboard = ui::Storyboard::named(*defaultStoryboardName());
  if (!storyboard || !tile_) return nullptr;
  viewControllerIdentifier_ = tile_->viewClass().storyboardViewIdentifier;
  auto view = storyboard->instantiateViewController(viewControllerIdentifier_);
  if (!view) return nullptr;
  configureDependenciesForView(view);
  return view;
}

// False without an interactor, which makes formatSales fall back to the redemptions wording.
bool MTDashboardTilePresenter::isUSAPI() const { return interactor_ && interactor_->isUSAPI(); }

void MTDashboardTilePresenter::eventReloadDisplays() {
  auto info = interactor_ && tile_ ? interactor_->dashboardInfoForTile(tile_->identifier()) : nullptr;
  // Locked once, so the view stays alive from the loading call to the display call.
  auto view = this->view();
  if (info) {
    if (view) view->loadingData(info->isLoading());
  } else {
    // No info from the interactor counts as still loading. The held info is shown meanwhile;
    // before the first answer that is null, and the view is given null.
    if (view) view->loadingData(true);
    info = dashboardInfo_;
  }
  dashboardInfo_ = formatInfoDO(info);
  if (view) view->displayInfo(dashboardInfo_);
}

// Multiplying before dividing keeps the fraction: 2 of 3 gives 200 / 3 = 66, where 2 / 3 first
// would give 0. The result is cut, not rounded, and not capped: 3 redeemed of 2 sold gives 150.
int MTDashboardTilePresenter::percentageRedeemed(std::int64_t redeemed, std::int64_t sold) {
  if (sold <= 0) return 0;
  return static_cast<int>((redeemed * 100) / sold);
}

std::shared_ptr<MTDashboardInfoDO> MTDashboardTilePresenter::formatInfoDO(
    const std::shared_ptr<MTDashboardInfoDO>& info) const {
  // Null passes through untouched, so eventReloadDisplays can call this before any data has come.
  if (!info) return info;
  formatRedemptions(*info);
  formatPayments(*info);
  formatReviews(*info);
  formatSales(*info);
  return info;
}

void MTDashboardTilePresenter::formatRedemptions(MTDashboardInfoDO& info) const {
  // An absent count is unknown and shows dashes; a known count of zero shows "0" in the next case.
  if (!info.unitsSold) {
    info.percentageRedeemed = 0;
    info.formattedUnitsRedeemed = info.formattedUnitsRemaining = info.formattedUnitsSold = "--";
    info.formattedPercentageRedeemed = "--";
    info.formattedTitle = "--";
    return;
  }
  if (*info.unitsSold < 1) {
    info.percentageRedeemed = 0;
    info.formattedUnitsRedeemed = info.formattedUnitsRemaining = info.formattedUnitsSold = "0";
    info.formattedPercentageRedeemed = "0";
    info.formattedTitle = "";
    return;
  }
  const auto formatter = countFormatter();
  // A missing redeemed or unredeemed count is taken as 0 once the sold count is known.
  const int percentage = percentageRedeemed(info.unitsReedemed.value_or(0), *info.unitsSold);
  info.percentageRedeemed = static_cast<float>(percentage);
  info.formattedUnitsRedeemed = formatter.string(static_cast<long long>(info.unitsReedemed.value_or(0)));
  info.formattedUnitsRemaining = formatter.string(static_cast<long long>(info.unitsUnredeemed.value_or(0)));
  info.formattedUnitsSold = formatter.string(static_cast<long long>(*info.unitsSold));
  info.formattedPercentageRedeemed = KVFormat::format("%d", {percentage});
  info.formattedTitle = info.dealTitle.value_or("");
}

void MTDashboardTilePresenter::formatPayments(MTDashboardInfoDO& info) const {
  // Unknown shows dashes, an amount below 1 shows "0" with a blank date, and neither counts as
  // having payments.
  if (!info.paymentAmount) {
    info.formattedPaymentAmount = "--";
    info.formattedPaymentsDate = "--";
    info.hasPayments = false;
  } else if (*info.paymentAmount < 1) {
    info.formattedPaymentAmount = "0";
    info.formattedPaymentsDate = "";
    info.hasPayments = false;
  } else {
    info.formattedPaymentAmount =
        KVCurrencyAmount::formattedCurrency(info.paymentCurrency.value_or("USD"), static_cast<double>(*info.paymentAmount));
    // An amount without a date still counts as a payment; just its date stays blank.
    info.formattedPaymentsDate = info.paymentDate ? NSDateAddon::localeDateString(*info.paymentDate) : "";
    info.hasPayments = true;
  }
  // Copied in all three cases. The setter only stores the flag, so a change reaches the view at
  // the next reload.
  info.tileIsWeighty = tileIsWeighty_;
}

void MTDashboardTilePresenter::formatReviews(MTDashboardInfoDO& info) const {
  const auto formatter = countFormatter();
  const std::string dash = dashboard_style::fixedText("- - -");
  // An absent rating and a rating of zero look alike but for the title, which has its own wording
  // for each.
  if (!info.ratingReviews) {
    info.formattedReviewRating = dash;
    info.formattedReviewRatingTitle = KVLocalizedString("feedback_no_feedback");
    info.formattedReviewCount = "";
  } else if (*info.ratingReviews <= 0) {
    info.formattedReviewRating = dash;
    info.formattedReviewRatingTitle = KVLocalizedString("dashboard_dashboard_no_feedback");
    info.formattedReviewCount = "";
  } else {
    info.formattedReviewRating = formatter.string(*info.ratingReviews);
    // The singular wording is for exactly 1; a total of 0, also used when the total is missing,
    // takes the plural.
    const auto total = info.totalReviews.value_or(0);
    info.formattedReviewCount =
        formatter.string(static_cast<long long>(total)) + " " +
        KVLocalizedString(total == 1 ? "dashboard_dashboard_feedback_responses_singular"
                             : "dashboard_dashboard_feedback_responses_plural");
    info.formattedReviewRatingTitle = KVLocalizedString("dashboard_feedback_star_ratings");
  }
  // Unlike the unit counts, zero and absent both show dashes here, and this doesn't depend on
  // whether there is a rating.
  auto count = [&](const MTDashboardInfoDO::Number& n) {
    return n && *n >= 1 ? formatter.string(static_cast<long long>(*n)) : dash;
  };
  info.formattedReviewPositiveCount = count(info.possitiveRecommend);
  info.formattedReviewNegativeCount = count(info.negativeRecommend);
}

void MTDashboardTilePresenter::formatSales(MTDashboardInfoDO& info) const {
  // The loop below appends, so formatting the held info again without clearing would list each day
  // twice.
  info.salesDays.clear();
  info.salesAttributedSummaries.clear();
  // The conditional yields a temporary whose life the reference extends, so an absent list reads
  // as an empty one below.
  const auto& dates = info.salesDates ? *info.salesDates : std::vector<foundation::Date>{};
  const std::string unit = KVLocalizedString(isUSAPI() ? "dashboard_dashboard_units_sold" : "dashboard_dashboard_redemptions_redeemed");
  // The chart's scale never ends below 20, so small or empty sales still get the labels 0, 10 and
  // 20.
  std::int64_t top = 20;
  ui::TextAttributes dateStyle;
  dateStyle.font = UIFontRedemption1::MTRegularFontWithSize(11);
  dateStyle.foregroundColor = UIColorMerchant::MTLightGrayColor();
  // One formatter per pattern for the whole period: switching one formatter's pattern per day
  // costs more than the rest of the chart.
  const auto locale = foundation::Locale::current();
  const foundation::DateFormatter dayName("EEE", locale, foundation::TimeZone::system());
  const foundation::DateFormatter dayOfMonth("MMM dd", locale, foundation::TimeZone::system());
  for (std::size_t i = 0; i < dates.size(); ++i) {
    // The machine's language wrote the day's name: its rules make the capitals, whole characters.
    info.salesDays.push_back(foundation::Text::uppercased(dayName.string(dates[i]), locale));
    // Values are matched to dates by position; a day beyond the end of the values counts as 0.
    const std::int64_t value = info.salesValues && i < info.salesValues->size() ? (*info.salesValues)[i] : 0;
    ui::AttributedString summary(dayOfMonth.string(dates[i]), dateStyle);
    summary.append(ui::AttributedString(KVFormat::format("\n%@  %@", {std::to_string(value), unit})));
    info.salesAttributedSummaries.push_back(std::move(summary));
    top = std::max(top, value);
  }
  info.salesMaxValue = static_cast<std::int32_t>(top);
  // The middle label is a multiple of ten because the division comes first: a top of 50 gives 50 /
  // 20 = 2, so the labels are 0, 20 and 50.
  info.salesFormattedAmounts = {KVFormat::format("%ld", {0}), KVFormat::format("%ld", {(top / 20) * 10}),
                                KVFormat::format("%ld", {top})};
  if (!dates.empty()) {
    // Measured from the first date to the last, so the text relies on the dates being in order.
    const int days = NSDateAddon::numberOfDaysTo(dates.front(), dates.back());
    info.salesPeriodText =
        KVFormat::format(KVLocalizedString("dashboard_dashboard_sales_chart_days_description"), {std::to_string(days)});
  } else {
    info.salesPeriodText = "";
  }
}
