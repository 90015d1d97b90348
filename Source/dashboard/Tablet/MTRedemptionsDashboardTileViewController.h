/*
 * Declares the redemptions tile and the hooks by which a subclass alters it. Data enters through
 * displayInfo, which fills the labels and passes the fraction to displayCircularGraph. The labels
 * live from viewDidLoad on, while the ring appears with the first info and may be exchanged by
 * later ones.
 */
#pragma once

#include <memory>

#include "Source/dashboard/Data/MTDashboardTileClass.h"
#include "Source/dashboard/Tablet/MTDashboardTileAbstractViewController.h"

// A forward declaration is enough because the header only holds a shared pointer to the ring; code
// that calls its methods must include its header.
class KVCircularGraph;

// The redemptions summary tile of all deals: the ring of the share redeemed, the percentage and
// the redeemed, remaining and sold counts. The one-deal tile (a subclass) adds the deal's title
// and a lighter ring track.
class MTRedemptionsDashboardTileViewController : public MTDashboardTileAbstractViewController {
 public:
  static const char* dashboardTileGroupIdentifier() { return MTDashboardTileClass::redemptions().groupIdentifier; }
  static const char* defaultStoryboardViewIdentifier() {
    return MTDashboardTileClass::redemptions().storyboardViewIdentifier;
  }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void localize() override;
  // Does nothing while the current ring is running, otherwise defers to the base.
  void fillData() override;
  void displayInfo(const std::shared_ptr<MTDashboardInfoDO>& info) override;
  // Takes a fraction, not a percentage: 0.45 for 45 percent. It needs the container made in
  // viewDidLoad.
  void displayCircularGraph(double fraction, bool animated);

  std::shared_ptr<ui::Image> preferredIconImage() const override;
  std::optional<std::string> preferredDescriptionTitle() const override;
  std::optional<ui::Color> preferredTilePagerIndicatorColor() const override;
  std::optional<std::string> preferredGroupTitle() const override;

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::View>& circularGraphContainer() const { return circularGraphContainer_; }
  const std::shared_ptr<ui::Label>& percentageRedeemedLabel() const { return percentageRedeemedLabel_; }
  const std::shared_ptr<ui::Label>& percentageRedeemedTitleLabel() const { return percentageRedeemedTitleLabel_; }
  const std::shared_ptr<ui::Label>& percentageRedeemedSymbolLabel() const { return percentageRedeemedSymbolLabel_; }
  const std::shared_ptr<ui::Label>& redeemedLabel() const { return redeemedLabel_; }
  const std::shared_ptr<ui::Label>& remainingLabel() const { return remainingLabel_; }
  const std::shared_ptr<ui::Label>& soldLabel() const { return soldLabel_; }
  // Null until the first info is displayed. The ring can be replaced by any later display, so
  // fetch it again instead of keeping a copy.
  const std::shared_ptr<KVCircularGraph>& circularGraph() const { return circularGraph_; }

 protected:
  // The ring's track: the summary's background grey, a lighter grey for one deal.
  virtual ui::Color inactiveRingColor() const;
  // Decides whether the view, the ring's container and the ring get clear backgrounds. It is asked
  // in viewDidLoad and again for each new ring, so the answer should not change during the
  // object's life.
  virtual bool isSummary() const { return true; }

 private:
  std::shared_ptr<ui::Label> titleLabel_;
  // Holds the ring at the back and the three percentage labels in front of it.
  std::shared_ptr<ui::View> circularGraphContainer_;
  std::shared_ptr<ui::Label> percentageRedeemedLabel_, percentageRedeemedTitleLabel_, percentageRedeemedSymbolLabel_;
  std::shared_ptr<ui::Label> redeemedLabel_, remainingLabel_, soldLabel_;
  std::shared_ptr<ui::Label> remainingTitleLabel_, soldTitleLabel_, redeemedTitleLabel_;
  std::shared_ptr<KVCircularGraph> circularGraph_;
};
