#pragma once

#include "Source/dashboard/Phone/KVDashboardCardViewController.h"

// The impact report card: how often the deals were seen on the marketplace over the longest
// period that has figures (30 days, 7 days, yesterday). A failed request keeps the figures held
// and shows that they are unknown. A tap, when the card is enabled, opens the report on that
// period's tab.
class KVImpactReportCardViewController : public KVDashboardCardViewController {
 public:
  void viewDidLoad() override;
  void customize() override;
  void reloadDisplays() override;
  void defaultAction() override;
  void displayInfo(const std::shared_ptr<KVDashboardInfo>& info);
  // The report's tab for the held period: 30 days 2, 7 days 1, else 0.
  static int timeSlotForDashboardInfo(const std::shared_ptr<KVDashboardInfo>& info);

  bool isStateUnknown() const { return stateUnknown_; }
  const std::shared_ptr<ui::Label>& unitsLabel() const { return unitsLabel_; }
  const std::shared_ptr<ui::Label>& periodLabel() const { return periodLabel_; }

 protected:
  void layoutCard(const ui::Rect& bounds) override;

 private:
  std::shared_ptr<ui::Label> unitsLabel_, periodLabel_;
  bool stateUnknown_ = false;
};
