#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// The amount cell's looks: an option's subtotal, a deal's subtotal, the sum of all deals, the
// payment's total, and a payment of no deal.
enum class SubtotalStyle { option = 0, deal = 1, deals = 2, total = 3, adjustment = 4 };

// A text and an amount on one line: subtotals, totals and other payments.
class PaymentSummaryAmountTableViewCell : public ui::TableViewCell {
 public:
  explicit PaymentSummaryAmountTableViewCell(std::string reuseIdentifier = "ruid_total");
  void awakeFromNib() override;
  void prepareForReuse() override;
  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;
  void applyStyle(SubtotalStyle style);

  const std::shared_ptr<ui::Label>& reasonLabel() const { return reasonLabel_; }
  const std::shared_ptr<ui::Label>& amountLabel() const { return amountLabel_; }
  SubtotalStyle style() const { return style_; }

 private:
  std::shared_ptr<ui::Label> reasonLabel_;
  std::shared_ptr<ui::Label> amountLabel_;
  SubtotalStyle style_ = SubtotalStyle::option;
};
