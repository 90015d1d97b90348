/*
 * Shows a deal's title and launch date; whoever fills the cell writes the texts through the two
 * label accessors, and the cell then measures itself from them.
 */
#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// The heading of one deal: its title and launch date.
class PaymentSummaryDealInfoTableViewCell : public ui::TableViewCell {
 public:
  PaymentSummaryDealInfoTableViewCell();
  void awakeFromNib() override;
  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;

  const std::shared_ptr<ui::Label>& dealTitleLabel() const { return dealTitleLabel_; }
  const std::shared_ptr<ui::Label>& launchDateLabel() const { return launchDateLabel_; }

 private:
  std::shared_ptr<ui::Label> dealTitleLabel_;
  std::shared_ptr<ui::Label> launchDateLabel_;
};
