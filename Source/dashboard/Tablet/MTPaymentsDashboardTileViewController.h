/*
 * Declares a tile with an amount label and a title label in one container, filled through
 * displayInfo. The labels are created in viewDidLoad, so their accessors return null pointers
 * before that.
 */
#pragma once

#include "Source/dashboard/Data/MTDashboardTileClass.h"
#include "Source/dashboard/Tablet/MTDashboardTileAbstractViewController.h"

// The last payment's tile (and, as MTPaymentDashboardTileViewController, one payment of the
// history): the amount and the date it was paid.
class MTPaymentsDashboardTileViewController : public MTDashboardTileAbstractViewController {
 public:
  static const char* dashboardTileGroupIdentifier() { return MTDashboardTileClass::payments().groupIdentifier; }
  // Being static, this is chosen by the class named in the call, not by the object; a subclass
  // replaces it by declaring its own, as the one-payment tile does.
  static const char* defaultStoryboardViewIdentifier() { return MTDashboardTileClass::payments().storyboardViewIdentifier; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void displayInfo(const std::shared_ptr<MTDashboardInfoDO>& info) override;

  std::shared_ptr<ui::Image> preferredIconImage() const override;
  std::optional<std::string> preferredDescriptionTitle() const override;
  std::optional<ui::Color> preferredTilePagerIndicatorColor() const override;
  std::optional<std::string> preferredGroupTitle() const override;

  const std::shared_ptr<ui::Label>& paymentTitleLabel() const { return paymentTitleLabel_; }
  const std::shared_ptr<ui::Label>& paymentLabel() const { return paymentLabel_; }

 private:
  // Parent of both labels, sized to the whole view on each layout pass, so the label frames are in
  // its coordinates.
  std::shared_ptr<ui::View> paymentContainer_;
  std::shared_ptr<ui::Label> paymentTitleLabel_, paymentLabel_;
};
