/*
 * Declares the card that presents sold and redeemed units. displayInfo is the entry point for new
 * figures and hands the redeemed share to displayCircularGraph, which owns the replacement of the
 * ring. The accessors expose the views for reading, and the views exist only once the view has
 * loaded.
 */
#pragma once

#include "Source/dashboard/Phone/KVDashboardCardViewController.h"
#include "platform/ui/Button.h"

// Held only through a shared pointer here, so users of circularGraph() need the ring's own header
// to do anything with it.
class KVCircularGraph;

// The redemptions card: the ring and share redeemed of all deals, and the sold and redeemed
// counts. A tap opens the campaigns.
class KVRedemptionsCardViewController : public KVDashboardCardViewController {
 public:
  void viewDidLoad() override;
  void localize() override;
  void customize() override;
  void reloadDisplays() override;
  void defaultAction() override;
  void displayInfo(const std::shared_ptr<KVDashboardInfo>& info);
  // Takes a share of one and not a percentage: 0.45 stands for 45%.
  void displayCircularGraph(double fraction);

  const std::shared_ptr<ui::Label>& percentageRedeemedLabel() const { return percentageRedeemedLabel_; }
  const std::shared_ptr<ui::Label>& soldLabel() const { return soldLabel_; }
  const std::shared_ptr<ui::Label>& redeemedLabel() const { return redeemedLabel_; }
  const std::shared_ptr<ui::Label>& soldTitleLabel() const { return soldTitleLabel_; }
  const std::shared_ptr<ui::Label>& redeemedTitleLabel() const { return redeemedTitleLabel_; }
  // Null until figures have first been drawn. Afterwards it may point to a ring that is no longer
  // in the view tree.
  const std::shared_ptr<KVCircularGraph>& circularGraph() const { return circularGraph_; }

 protected:
  void layoutCard(const ui::Rect& bounds) override;

 private:
  std::shared_ptr<ui::Label> percentageRedeemedLabel_, soldLabel_, redeemedLabel_, soldTitleLabel_, redeemedTitleLabel_;
  std::shared_ptr<ui::Button> redemptionInfoButton_;
  std::shared_ptr<KVCircularGraph> circularGraph_;
};
