/*
 * Declares a row of fixed height whose labels are made by create and filled from an already
 * formatted display object.
 */
#pragma once

#include <memory>

#include "Source/vouchers/Detail/VoucherDetailDO.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class Label;
}

// The first row of the voucher detail: the customer's name and the voucher's code.
class VoucherDetailTitleTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_voucherTitleCell";
  explicit VoucherDetailTitleTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier)
      : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}
  static std::shared_ptr<VoucherDetailTitleTableViewCell> create();
  void awakeFromNib() override;
  void setupWithVoucher(const VoucherDetailDO& voucher);
  void layoutSubviews() override;
  // Fixed, so the table can ask for it without a cell; it must change together with the frames in
  // layoutSubviews.
  static double height() { return 76; }

  // Null until create fills them. A cell made with the constructor alone cannot be styled, filled
  // or laid out.
  std::shared_ptr<ui::Label> nameLabel, mainCodeLabel;
};
