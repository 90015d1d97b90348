/*
 * Declares the tile that sums up the reviews, with three labels and a stars view in one container.
 * They are created when the view loads and filled by displayInfo, so the accessors return null
 * pointers before loading.
 */
#pragma once

#include "Source/dashboard/Data/MTDashboardTileClass.h"
#include "Source/dashboard/Tablet/MTDashboardTileAbstractViewController.h"

// Only a pointer to the stars view is held here, so its full definition is needed just where its
// methods are called.
class KVDashboardStarsView;

// The reviews summary tile: the average rating, its stars, the number of answers and a title.
class MTReviewsDashboardTileViewController : public MTDashboardTileAbstractViewController {
 public:
  static const char* dashboardTileGroupIdentifier() { return MTDashboardTileClass::reviews().groupIdentifier; }
  static const char* defaultStoryboardViewIdentifier() { return MTDashboardTileClass::reviews().storyboardViewIdentifier; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  // Reapplies the label styles on top of the base's; it requires a loaded view.
  void customize() override;
  void displayInfo(const std::shared_ptr<MTDashboardInfoDO>& info) override;

  std::shared_ptr<ui::Image> preferredIconImage() const override;
  std::optional<std::string> preferredDescriptionTitle() const override;
  std::optional<ui::Color> preferredTilePagerIndicatorColor() const override;
  std::optional<std::string> preferredGroupTitle() const override;

  const std::shared_ptr<ui::Label>& ratingLabel() const { return ratingLabel_; }
  const std::shared_ptr<ui::Label>& reviewTitleLabel() const { return reviewTitleLabel_; }
  const std::shared_ptr<ui::Label>& reviewCountLabel() const { return reviewCountLabel_; }
  const std::shared_ptr<KVDashboardStarsView>& starsView() const { return starsView_; }

 private:
  // Covers the whole view and is the parent of the stars and the labels, whose frames are relative
  // to it.
  std::shared_ptr<ui::View> reviewsContainer_;
  std::shared_ptr<KVDashboardStarsView> starsView_;
  std::shared_ptr<ui::Label> ratingLabel_, reviewTitleLabel_, reviewCountLabel_;
};
