/*
 * A cell with a single label, which its user fills through the getter; the cell's height is worked
 * out from that text and the width offered.
 */
#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// The heading of one option of a deal.
class PaymentSummaryOptionInfoTableViewCell : public ui::TableViewCell {
 public:
  PaymentSummaryOptionInfoTableViewCell();
  void awakeFromNib() override;
  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;

  const std::shared_ptr<ui::Label>& optionTitleLabel() const { return optionTitleLabel_; }

 private:
  std::shared_ptr<ui::Label> optionTitleLabel_;
};
