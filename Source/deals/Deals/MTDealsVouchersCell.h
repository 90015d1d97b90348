#pragma once

#include <memory>

#include "Source/deals/Deals/MTDealsAllVouchersDO.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// The voucher-search shortcut above the campaigns (US only).
class MTDealsVouchersCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_MTDealsVouchersCell";

  MTDealsVouchersCell();
  void awakeFromNib() override;
  void setupWithDO(const MTDealsAllVouchersDO& shortcut);
  void layoutSubviews() override;

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }

 private:
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> chevronLabel_;
  // The cell's own views, built with the cell and put into its content view once it is owned.
  std::shared_ptr<ui::View> body_ = std::make_shared<ui::View>();
};
