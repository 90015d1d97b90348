/*
 * Declares the shared frame of the single-count review tiles: it owns the labels and their layout,
 * and a subclass supplies the texts and the group title. Icon, description and pager colour are
 * common to them.
 */
#pragma once

#include "Source/dashboard/Tablet/MTDashboardTileAbstractViewController.h"

// The base of the positive and negative review tiles: one big count and a line under it.
class MTReviewDashboardTileViewController : public MTDashboardTileAbstractViewController {
 public:
  // Inherited by the subclasses, which puts the positive and the negative tile in the same group.
  static const char* dashboardTileGroupIdentifier() { return "reviews"; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void customize() override;
  // Deliberately empty: without an override both labels stay blank.
  void displayInfo(const std::shared_ptr<MTDashboardInfoDO>&) override {}

  std::shared_ptr<ui::Image> preferredIconImage() const override;
  std::optional<std::string> preferredDescriptionTitle() const override;
  std::optional<ui::Color> preferredTilePagerIndicatorColor() const override;
  // No group title at this level; the positive and negative tiles each return their own.
  std::optional<std::string> preferredGroupTitle() const override { return std::nullopt; }

  const std::shared_ptr<ui::Label>& reviewTiteLabel() const { return reviewTiteLabel_; }
  const std::shared_ptr<ui::Label>& reviewDetailLabel() const { return reviewDetailLabel_; }

 private:
  std::shared_ptr<ui::View> reviewContainer_;
  std::shared_ptr<ui::Label> reviewTiteLabel_, reviewDetailLabel_;
};
