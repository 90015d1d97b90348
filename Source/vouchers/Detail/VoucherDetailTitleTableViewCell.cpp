/*
 * Builds and fills the row with the customer's name and the voucher code. create makes both labels
 * before it calls awakeFromNib to style them, setupWithVoucher copies in the texts the presenter
 * has formatted, and layoutSubviews puts them at fixed positions.
 */
#include "Source/vouchers/Detail/VoucherDetailTitleTableViewCell.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Label.h"

std::shared_ptr<VoucherDetailTitleTableViewCell> VoucherDetailTitleTableViewCell::create() {
  auto cell = std::make_shared<VoucherDetailTitleTableViewCell>();
  cell->nameLabel = std::make_shared<ui::Label>();
  cell->mainCodeLabel = std::make_shared<ui::Label>();
  cell->contentView()->addSubview(cell->nameLabel);
  cell->contentView()->addSubview(cell->mainCodeLabel);
  cell->awakeFromNib();
  return cell;
}

void VoucherDetailTitleTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  nameLabel->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  nameLabel->setTextColor(UIColorMerchant::MTDarkGrayColor());
  mainCodeLabel->setFont(UIFontRedemption1::MTLightFontWithSize(16));
  mainCodeLabel->setTextColor(UIColorMerchant::MTMediumGrayColor());
}

void VoucherDetailTitleTableViewCell::setupWithVoucher(const VoucherDetailDO& voucher) {
  // Missing texts are written as empty ones, so a reused cell does not keep the previous name or
  // code.
  nameLabel->setText(voucher.formattedName.value_or(""));
  mainCodeLabel->setText(voucher.formattedCode.value_or(""));
}

void VoucherDetailTitleTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The 32 is a margin of 16 on each side.
  const double width = contentView()->bounds().width() - 32;
  nameLabel->setFrame({16, 16, width, 22});
  // The name ends at 16 + 22 = 38, so the code starts 2 below it and ends at 62, within the fixed
  // row height of 76.
  mainCodeLabel->setFrame({16, 40, width, 22});
}
