#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/deals/Deals/MTDealsEntryDO.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// The deal card of the campaigns screen: status, title, market and launch date, and the units
// redeemed and sold; on the US back end also the average bill and the total billed.
class MTDealsCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_MTDealsCell";

  MTDealsCell();

  void setUpWithDeal(const std::shared_ptr<MTDealsEntryDO>& deal);
  std::optional<std::string> dealIdentifier() const { return deal_ ? deal_->identifier() : std::nullopt; }
  const std::shared_ptr<MTDealsEntryDO>& deal() const { return deal_; }
  void awakeFromNib() override;
  void layoutSubviews() override;

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& marketDateLabel() const { return marketDateLabel_; }
  const std::shared_ptr<ui::Label>& redeemedAmountLabel() const { return redeemedAmountLabel_; }
  const std::shared_ptr<ui::Label>& redeemedLabel() const { return redeemedLabel_; }
  const std::shared_ptr<ui::Label>& unitsAmountLabel() const { return unitsAmountLabel_; }
  const std::shared_ptr<ui::Label>& unitsLabel() const { return unitsLabel_; }
  const std::shared_ptr<ui::Label>& averageAmountLabel() const { return averageAmountLabel_; }
  const std::shared_ptr<ui::Label>& averageLabel() const { return averageLabel_; }
  const std::shared_ptr<ui::Label>& totalAmountLabel() const { return totalAmountLabel_; }
  const std::shared_ptr<ui::Label>& totalLabel() const { return totalLabel_; }
  const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<ui::View>& statusCircleView() const { return statusCircleView_; }

  // The card's status colour (also the dot's): live green, scheduled grey, closed orange, paused
  // pink-purple, anything else white.
  static ui::Color statusColor(DealDisplayStatus status);

 private:
  void mt_localize();
  void mt_customize(const MTDealsEntryDO& deal);

  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> marketDateLabel_;
  std::shared_ptr<ui::Label> redeemedAmountLabel_;
  std::shared_ptr<ui::Label> redeemedLabel_;
  std::shared_ptr<ui::Label> unitsAmountLabel_;
  std::shared_ptr<ui::Label> unitsLabel_;
  std::shared_ptr<ui::Label> averageAmountLabel_;
  std::shared_ptr<ui::Label> averageLabel_;
  std::shared_ptr<ui::Label> totalAmountLabel_;
  std::shared_ptr<ui::Label> totalLabel_;
  std::shared_ptr<ui::Label> statusLabel_;
  std::shared_ptr<ui::View> statusCircleView_;
  std::shared_ptr<MTDealsEntryDO> deal_;
  // The cell's own views, built with the cell and put into its content view once it is owned.
  std::shared_ptr<ui::View> body_ = std::make_shared<ui::View>();
};
