#pragma once

#include <memory>

#include "Source/vouchers/Detail/VoucherDetailDO.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class Button;
class Label;
}  // namespace ui
class VoucherDetailStatusTableViewCell;

class VoucherDetailStatusTableViewCellDelegate {
 public:
  virtual ~VoucherDetailStatusTableViewCellDelegate() = default;
  virtual void toggleFinePrint(VoucherDetailStatusTableViewCell& cell) = 0;
};

// The second row of the voucher detail: deal and option, purchase date, price, status (red when
// expired) and the status after redemption, the fine print behind an expand button, and the
// note of an expired voucher that keeps its value.
class VoucherDetailStatusTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_voucherStatusCell";
  explicit VoucherDetailStatusTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier)
      : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}
  static std::shared_ptr<VoucherDetailStatusTableViewCell> create();
  void awakeFromNib() override;
  void setupWithVoucher(const VoucherDetailDO& voucher,
                        const std::shared_ptr<VoucherDetailStatusTableViewCellDelegate>& delegate);
  void expandButtonTapped();
  void layoutSubviews() override;
  // The row's height at a width, from its content.
  double heightForWidth(double width);

  std::shared_ptr<ui::Label> dealTitleLabel, optionTitleLabel, purchasedDateLabel, voucherPriceLabel, statusLabel,
      postRedemptionStatusLabel, finePrintLabel, finePrintTextLabel;
  std::shared_ptr<ui::Button> expandButton;
  std::shared_ptr<ui::Label> redeemTextLabel;
  std::weak_ptr<VoucherDetailStatusTableViewCellDelegate> delegate;

 private:
  double layoutAt(double width, bool apply);
};
