#pragma once

#include "Source/dashboard/Phone/KVDashboardCardViewController.h"

class KVDashboardStarsView;

// The reviews card: the average rating with its stars and the number of answers. A tap, when
// there is a rating, opens the customer reviews.
class KVReviewsCardViewController : public KVDashboardCardViewController {
 public:
  void viewDidLoad() override;
  void customize() override;
  void reloadDisplays() override;
  void defaultAction() override;
  void displayInfo(const std::shared_ptr<KVDashboardInfo>& info);

  const std::shared_ptr<ui::Label>& reviewTitleLabel() const { return reviewTitleLabel_; }
  const std::shared_ptr<ui::Label>& ratingLabel() const { return ratingLabel_; }
  const std::shared_ptr<KVDashboardStarsView>& starsView() const { return starsView_; }

 protected:
  void layoutCard(const ui::Rect& bounds) override;

 private:
  std::shared_ptr<ui::Label> reviewTitleLabel_, ratingLabel_;
  std::shared_ptr<KVDashboardStarsView> starsView_;
};
