/*
 * Builds the info objects that carry one tile's figures. Each factory makes a new object, fills
 * one group of raw fields and leaves the rest at their defaults, so the formatted texts still read
 * "--" until other code sets them. Missing figures stay empty optionals and are not turned into 0.
 * placeholderCopy goes through infoWithRawValues for the raw fields, then adds the formatted state
 * and the two flags.
 */
#include "Source/dashboard/Data/MTDashboardInfoDO.h"

// The amount is in cents and is stored unconverted: 1250 with currency "USD" stays 1250, and
// formattedPaymentAmount stays "--".
std::shared_ptr<MTDashboardInfoDO> MTDashboardInfoDO::infoWithPaymentAmount(Number amount,
                                                                            std::optional<std::string> currency,
                                                                            std::optional<foundation::Date> date) {
  auto info = std::make_shared<MTDashboardInfoDO>();
  info->paymentAmount = amount;
  info->paymentCurrency = std::move(currency);
  info->paymentDate = date;
  return info;
}

std::shared_ptr<MTDashboardInfoDO> MTDashboardInfoDO::infoReviewWithRating(std::optional<double> rating,
                                                                           Number totalReviews,
                                                                           Number positiveRecommend,
                                                                           Number negativeRecommend) {
  auto info = std::make_shared<MTDashboardInfoDO>();
  info->ratingReviews = rating;
  info->totalReviews = totalReviews;
  info->possitiveRecommend = positiveRecommend;
  info->negativeRecommend = negativeRecommend;
  return info;
}

// Nothing is derived from the counts: sold 10, redeemed 4 and no unredeemed leaves unitsUnredeemed
// empty, not 6, and percentageRedeemed stays 0.
std::shared_ptr<MTDashboardInfoDO> MTDashboardInfoDO::infoWithUnitsSold(Number sold, Number redeemed,
                                                                        Number unredeemed,
                                                                        std::optional<std::string> dealTitle) {
  auto info = std::make_shared<MTDashboardInfoDO>();
  info->unitsSold = sold;
  info->unitsReedemed = redeemed;
  info->unitsUnredeemed = unredeemed;
  info->dealTitle = std::move(dealTitle);
  return info;
}

// An absent list and an empty one stay distinct, since each optional is moved in as it came.
std::shared_ptr<MTDashboardInfoDO> MTDashboardInfoDO::infoWithSalesValues(
    std::optional<std::vector<std::int64_t>> values, std::optional<std::vector<foundation::Date>> dates) {
  auto info = std::make_shared<MTDashboardInfoDO>();
  info->salesValues = std::move(values);
  info->salesDates = std::move(dates);
  return info;
}

// All three parameters share one type, so swapped arguments would compile; the order runs from the
// longest period to the shortest.
std::shared_ptr<MTDashboardInfoDO> MTDashboardInfoDO::infoWithImpact30Days(Number impact30Days, Number impact7Days,
                                                                           Number impact1Day) {
  auto info = std::make_shared<MTDashboardInfoDO>();
  info->impact30Days = impact30Days;
  info->impact7Days = impact7Days;
  info->impact1Day = impact1Day;
  return info;
}

// The struct arrives by value, so the moves below empty only this function's own copy.
std::shared_ptr<MTDashboardInfoDO> MTDashboardInfoDO::infoWithRawValues(RawValues values) {
  auto info = std::make_shared<MTDashboardInfoDO>();
  info->unitsSold = values.unitsSold;
  info->unitsReedemed = values.unitsRedeemed;
  info->unitsUnredeemed = values.unitsUnredeemed;
  info->dealTitle = std::move(values.dealTitle);
  info->paymentAmount = values.paymentAmount;
  info->paymentCurrency = std::move(values.paymentCurrency);
  info->paymentDate = values.paymentDate;
  info->ratingReviews = values.ratingReview;
  info->totalReviews = values.totalReviews;
  info->possitiveRecommend = values.possitiveRecommend;
  info->negativeRecommend = values.negativeRecommend;
  info->salesValues = std::move(values.salesValues);
  info->salesDates = std::move(values.salesDates);
  return info;
}

std::shared_ptr<MTDashboardInfoDO> MTDashboardInfoDO::placeholderCopy() const {
  // The braces fill RawValues by position, so this order must match the struct's declaration.
  // Swapping neighbours of the same type, such as unitsSold and unitsReedemed, would compile and
  // mix up the figures.
  auto copy = infoWithRawValues({unitsSold, unitsReedemed, unitsUnredeemed, dealTitle, paymentAmount, paymentCurrency,
                                 paymentDate, ratingReviews, totalReviews, possitiveRecommend, negativeRecommend,
                                 salesValues, salesDates});
  // RawValues has no place for the fields from here on, so they are copied one by one. A formatted
  // field added to the class needs a line here too, or the copy falls back to its default.
  copy->paymentStatus = paymentStatus;
  copy->tileIsWeighty = tileIsWeighty;
  copy->percentageRedeemed = percentageRedeemed;
  copy->formattedUnitsRedeemed = formattedUnitsRedeemed;
  copy->formattedUnitsRemaining = formattedUnitsRemaining;
  copy->formattedUnitsSold = formattedUnitsSold;
  copy->formattedPercentageRedeemed = formattedPercentageRedeemed;
  copy->formattedTitle = formattedTitle;
  copy->formattedPaymentAmount = formattedPaymentAmount;
  copy->formattedPaymentsDate = formattedPaymentsDate;
  copy->hasPayments = hasPayments;
  copy->formattedReviewCount = formattedReviewCount;
  copy->formattedReviewRating = formattedReviewRating;
  copy->formattedReviewRatingTitle = formattedReviewRatingTitle;
  copy->formattedReviewPositiveCount = formattedReviewPositiveCount;
  copy->formattedReviewNegativeCount = formattedReviewNegativeCount;
  copy->salesDays = salesDays;
  copy->salesAttributedSummaries = salesAttributedSummaries;
  copy->salesMaxValue = salesMaxValue;
  copy->salesPeriodText = salesPeriodText;
  copy->salesFormattedAmounts = salesFormattedAmounts;
  // Both flags are set whatever the source holds, so a copy of a finished info still counts as
  // loading while it shows the earlier texts. The source itself is unchanged.
  copy->loading = true;
  copy->placeholder = true;
  return copy;
}
