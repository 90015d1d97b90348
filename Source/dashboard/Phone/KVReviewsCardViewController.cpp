/*
 * Shows the average rating as a number and as stars, with the count of responses, and opens the
 * feedback list on a tap. A reload draws the info at hand, asks the reviews client for fresh
 * figures and draws the info that comes back. displayInfo ends in one of three states: no rating,
 * a usable rating, or a rating without substance. The dashes it writes into the rating label
 * double as the "not rated" mark that defaultAction looks for.
 */
#include "Source/dashboard/Phone/KVReviewsCardViewController.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVReviewsAPIClient.h"
#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/dashboard/Graph/KVDashboardStarsView.h"
#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/dashboard/Tracking/KVDashboardTracking.h"
#include "Source/shell/KVFormat.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorMerchant.h"

using namespace dashboard_style;

void KVReviewsCardViewController::viewDidLoad() {
  KVDashboardCardViewController::viewDidLoad();
  ratingLabel_ = label(light(30), UIColorMerchant::MTMediumGrayColor());
  starsView_ = std::make_shared<KVDashboardStarsView>();
  starsView_->setBackgroundColor(ui::Color::clear());
  reviewTitleLabel_ = label(light(14), UIColorMerchant::MTMediumGrayColor(), ui::TextAlignment::Left, 3);
  for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{ratingLabel_, starsView_, reviewTitleLabel_}) {
    innerView()->addSubview(v);
  }
}

void KVReviewsCardViewController::layoutCard(const ui::Rect& b) {
  // Centres a block 132 high but keeps at least 8 above it. A height of 200 gives a top of 34; a
  // height of 140 would give 4 and is raised to 8.
  const double top = std::max(8.0, (b.size.height - 132) / 2);
  ratingLabel_->setFrame(ui::Rect(14, top, b.size.width - 48, 40));
  // The stars take at most 110 and shrink on narrow cards: a width of 120 leaves 92.
  starsView_->setFrame(ui::Rect(14, top + 42, std::min(110.0, b.size.width - 28), 20));
  reviewTitleLabel_->setFrame(ui::Rect(14, top + 68, b.size.width - 28, 60));
}

void KVReviewsCardViewController::customize() {
  KVDashboardCardViewController::customize();
  ratingLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  ratingLabel_->setFont(light(30));
  reviewTitleLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  reviewTitleLabel_->setFont(light(14));
}

void KVReviewsCardViewController::reloadDisplays() {
  displayInfo(dashboardInfo());
  loadingData(true);
  std::weak_ptr<KVReviewsCardViewController> weak =
      std::static_pointer_cast<KVReviewsCardViewController>(shared_from_this());
  // The error is not examined, and a null info is drawn as "no feedback". The card is held weakly
  // because it may be gone by the time the answer comes.
  KVAPI::reviewsClient()->getReviewsForDashboard(
      dashboardInfo(), [weak](const std::shared_ptr<KVDashboardInfo>& info, const auto&) {
        if (auto self = weak.lock()) {
          self->displayInfo(info);
          self->loadingData(false);
        }
      });
}

void KVReviewsCardViewController::displayInfo(const std::shared_ptr<KVDashboardInfo>& info) {
  view();
  const auto rating = info ? info->ratingRecommend() : std::nullopt;
  if (!rating) {
    setCardEnabled(false);
    // Resets the stars too, since the card may still show an earlier rating.
    starsView_->setupWithRating(0);
    ratingLabel_->setText(fixedText("- - -"));
    reviewTitleLabel_->setText(localized("feedback_no_feedback"));
    return;
  }
  const auto total = info->totalRecommendValue();
  // Both values must be positive. A rating of 4.5 with a total of 0 falls through to the dashes
  // below and leaves the card disabled.
  if (total > 0 && *rating > 0.0f) {
    const std::string word = localized(total == 1 ? "dashboard_dashboard_feedback_responses_singular"
                                                  : "dashboard_dashboard_feedback_responses_plural");
    starsView_->setupWithRating(*rating);
    ratingLabel_->setText(KVFormat::format("%.1f", {static_cast<double>(*rating)}));
    // The caption takes two lines, the heading and then the count. A total of 12 gives " (12 ...)"
    // with the plural word, and a total of 1 takes the singular.
    reviewTitleLabel_->setText(KVFormat::format(
        "%@\n%@", {localized("dashboard_feedback_star_ratings"), KVFormat::format(" (%lld %@)", {total, word})}));
    setCardEnabled(true);
    return;
  }
  starsView_->setupWithRating(0);
  ratingLabel_->setText(fixedText("- - -"));
  reviewTitleLabel_->setText(localized("dashboard_dashboard_no_feedback"));
  setCardEnabled(false);
}

void KVReviewsCardViewController::defaultAction() {
  const std::string shown = ratingLabel_->text();
  // Whether there is a rating is read from the label, so this placeholder must stay identical to
  // the one displayInfo writes. If they differed, a tap on an unrated card would open the list and
  // send dashes as the rating.
  const bool rated = !shown.empty() && shown != fixedText("- - -");
  KVDashboardTracking::dashboardFeedbackTileClickWithData({{"stars_recommended", rated ? shown : "N/A"}});
  Tracking::GASendEventWithCategory("DASHBOARD", "FEEDBACK_CLICK", std::nullopt, std::nullopt);
  // The tap has been tracked by now in either case; only a rated card goes on to the list.
  if (rated) pushModule("FeedbackListPresenter");
}
