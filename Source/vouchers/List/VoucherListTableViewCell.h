#pragma once

#include <memory>

#include "Source/vouchers/List/VoucherListItemDO.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
class Image;
class Label;
}  // namespace ui

// One voucher of the list: name and code, title, the status with its date and icon (green for
// a redeemed voucher), and the bill of a redeemed voucher.
class VoucherListTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_voucherCell";
  static constexpr double kHeight = 96;

  explicit VoucherListTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);
  static std::shared_ptr<VoucherListTableViewCell> create();
  void awakeFromNib() override;
  void setupWithVoucher(const VoucherListItemDO& voucher);
  void layoutSubviews() override;

  std::shared_ptr<ui::Label> codeLabel, nameLabel, statusDateLabel, titleLabel, amountLabel;
  std::shared_ptr<ui::View> dividerLineView;
  std::shared_ptr<ui::ImageView> statusImageView;
  std::shared_ptr<ui::Image> statusImage;
};
