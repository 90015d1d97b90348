#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/ui/TextStyle.h"

// The data of one tablet tile: the raw values the data manager takes from the entities and the
// texts the tile presenter formats from them. Infos are shared objects: a tile view tells an
// info it has shown before by its identity.
class MTDashboardInfoDO {
 public:
  using Number = std::optional<std::int64_t>;

  static std::shared_ptr<MTDashboardInfoDO> infoWithPaymentAmount(Number amount,
                                                                  std::optional<std::string> currency,
                                                                  std::optional<foundation::Date> date);
  static std::shared_ptr<MTDashboardInfoDO> infoReviewWithRating(std::optional<double> rating, Number totalReviews,
                                                                 Number positiveRecommend, Number negativeRecommend);
  static std::shared_ptr<MTDashboardInfoDO> infoWithUnitsSold(Number sold, Number redeemed, Number unredeemed,
                                                              std::optional<std::string> dealTitle);
  static std::shared_ptr<MTDashboardInfoDO> infoWithSalesValues(std::optional<std::vector<std::int64_t>> values,
                                                                std::optional<std::vector<foundation::Date>> dates);
  static std::shared_ptr<MTDashboardInfoDO> infoWithImpact30Days(Number impact30Days, Number impact7Days,
                                                                 Number impact1Day);
  // The thirteen raw values of the redemption, payment, review and sales groups.
  struct RawValues {
    Number unitsSold, unitsRedeemed, unitsUnredeemed;
    std::optional<std::string> dealTitle;
    Number paymentAmount;
    std::optional<std::string> paymentCurrency;
    std::optional<foundation::Date> paymentDate;
    std::optional<double> ratingReview;
    Number totalReviews, possitiveRecommend, negativeRecommend;
    std::optional<std::vector<std::int64_t>> salesValues;
    std::optional<std::vector<foundation::Date>> salesDates;
  };
  static std::shared_ptr<MTDashboardInfoDO> infoWithRawValues(RawValues values);

  // A loading stand-in carrying this info's raw values and formatted texts (not its impact values).
  std::shared_ptr<MTDashboardInfoDO> placeholderCopy() const;

  // --- state
  bool loading = false;
  bool placeholder = false;
  bool tileIsWeighty = false;
  bool hasPayments = false;
  bool isLoading() const { return loading; }
  bool isPlaceholder() const { return placeholder; }

  // --- raw values
  Number unitsSold;
  Number unitsReedemed;
  Number unitsUnredeemed;
  std::optional<std::string> dealTitle;
  Number paymentAmount;  // cents
  std::optional<std::string> paymentCurrency;
  std::optional<foundation::Date> paymentDate;
  // The back end's word for where the payment stands ("cleared", "not_started" ...).
  std::optional<std::string> paymentStatus;
  Number possitiveRecommend;
  Number negativeRecommend;
  std::optional<double> ratingReviews;
  Number totalReviews;
  // Units per day; none when every day is 0.
  std::optional<std::vector<std::int64_t>> salesValues;
  std::optional<std::vector<foundation::Date>> salesDates;
  Number impact30Days;
  Number impact7Days;
  Number impact1Day;

  // --- formatted
  float percentageRedeemed = 0;
  std::string formattedUnitsRedeemed = "--";
  std::string formattedUnitsRemaining = "--";
  std::string formattedUnitsSold = "--";
  std::string formattedPercentageRedeemed = "--";
  std::string formattedTitle = "--";
  std::string formattedPaymentAmount = "--";
  std::string formattedPaymentsDate = "--";
  std::string formattedReviewCount = "--";
  std::string formattedReviewRating = "--";
  std::string formattedReviewRatingTitle = "--";
  std::string formattedReviewPositiveCount = "--";
  std::string formattedReviewNegativeCount = "--";
  std::vector<std::string> salesDays;
  std::vector<ui::AttributedString> salesAttributedSummaries;
  std::int32_t salesMaxValue = 0;
  std::string salesPeriodText;
  std::vector<std::string> salesFormattedAmounts;
};
