/*
 * A cell of three labels, filled by its user through the getters, whose positions and height come
 * from one private calculation.
 */
#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// One item payment of an option: its reason, its detail line and its amount.
class PaymentSummaryItemInfoTableViewCell : public ui::TableViewCell {
 public:
  PaymentSummaryItemInfoTableViewCell();
  void awakeFromNib() override;
  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;

  const std::shared_ptr<ui::Label>& reasonLabel() const { return reasonLabel_; }
  const std::shared_ptr<ui::Label>& descriptionLabel() const { return descriptionLabel_; }
  const std::shared_ptr<ui::Label>& amountLabel() const { return amountLabel_; }

 private:
  // The result of one measurement for a given width; height covers the whole row, with the space
  // above and below the text.
  struct Frames {
    ui::Rect reason;
    ui::Rect description;
    ui::Rect amount;
    double height = 0;
  };
  Frames framesForWidth(double width) const;

  std::shared_ptr<ui::Label> reasonLabel_;
  std::shared_ptr<ui::Label> descriptionLabel_;
  std::shared_ptr<ui::Label> amountLabel_;
};
