/*
 * Builds a voucher row in code, fills it from a VoucherListItemDO and places its parts at fixed
 * offsets. The constructor alone leaves the subview pointers null, so a usable cell has to come
 * from create(), which makes the subviews and then styles them through awakeFromNib(). After that
 * setupWithVoucher() may run again for another voucher, and it asks for a new layout because the
 * split of the bottom row depends on whether there is an amount.
 */
#include "Source/vouchers/List/VoucherListTableViewCell.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "Source/vouchers/Common/VoucherLabelText.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

VoucherListTableViewCell::VoucherListTableViewCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

std::shared_ptr<VoucherListTableViewCell> VoucherListTableViewCell::create() {
  auto cell = std::make_shared<VoucherListTableViewCell>();
  cell->codeLabel = std::make_shared<ui::Label>();
  cell->nameLabel = std::make_shared<ui::Label>();
  cell->statusDateLabel = std::make_shared<ui::Label>();
  cell->titleLabel = std::make_shared<ui::Label>();
  cell->amountLabel = std::make_shared<ui::Label>();
  cell->dividerLineView = std::make_shared<ui::View>();
  cell->statusImageView = std::make_shared<ui::ImageView>();
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{cell->codeLabel, cell->nameLabel, cell->statusDateLabel,
                                                                 cell->titleLabel, cell->amountLabel,
                                                                 cell->statusImageView, cell->dividerLineView}) {
    cell->contentView()->addSubview(view);
  }
  // Called by hand, and only after the labels exist, since it dereferences them to set fonts and
  // colors.
  cell->awakeFromNib();
  return cell;
}

void VoucherListTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  setBackgroundColor(ui::Color::white());
  nameLabel->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  nameLabel->setTextColor(UIColorMerchant::MTDarkGrayColor());
  codeLabel->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  codeLabel->setTextColor(UIColorMerchant::MTLightGrayColor());
  codeLabel->setTextAlignment(ui::TextAlignment::Right);
  titleLabel->setFont(UIFontRedemption1::MTLightFontWithSize(14));
  titleLabel->setTextColor(UIColorMerchant::MTMediumGrayColor());
  amountLabel->setTextAlignment(ui::TextAlignment::Right);
  dividerLineView->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  auto image = ui::Image::named("ic_voucher");
  // Template mode draws the icon in the image view's tint, so one image serves both status colors.
  // The pointer stays null if the image is not found.
  statusImage = image ? image->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate) : nullptr;
}

void VoucherListTableViewCell::setupWithVoucher(const VoucherListItemDO& voucher) {
  // Each label is written even when its value is absent, otherwise a reused cell would still show
  // the text of the previous voucher.
  nameLabel->setText(voucher.formattedName.value_or(""));
  codeLabel->setText(voucher.formattedMainCode.value_or(""));
  titleLabel->setText(voucher.formattedTitle.value_or(""));
  statusImageView->setImage(statusImage);
  statusImageView->setTintColor(voucher.isRedeemed ? UIColorMerchant::MTGreenColor() : UIColorMerchant::MTLightGrayColor());
  statusDateLabel->setAttributedText(VoucherLabelText::attributedText(voucher.status, VoucherLabelText::captionAttributes(),
                                                                      voucher.formattedStatusDate,
                                                                      VoucherLabelText::valueAttributes()));
  if (!voucher.formattedTotalBill) {
    amountLabel->setText("");
  } else {
    amountLabel->setAttributedText(VoucherLabelText::attributedText(
        KVLocalizationManager::sharedInstance().localizedStringForKey("voucher_search_total_bill", ""),
        VoucherLabelText::captionAttributes(), voucher.formattedTotalBill, VoucherLabelText::valueAttributes()));
  }
  setNeedsLayout();
}

void VoucherListTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const ui::Rect b = contentView()->bounds();
  const double inset = 16, width = b.width() - 2 * inset;
  // The code takes 45 percent of the inner width, up to 150: a cell 320 wide gives 288 * 0.45 =
  // 129.6, while one 375 wide gives 154.35, cut to 150. The name gets the rest less a gap of 8.
  const double codeWidth = std::min(150.0, width * 0.45);
  nameLabel->setFrame({inset, 12, width - codeWidth - 8, 22});
  codeLabel->setFrame({b.width() - inset - codeWidth, 12, codeWidth, 22});
  titleLabel->setFrame({inset, 36, width, 20});
  statusImageView->setFrame({inset, 65, 14, 14});
  // A label with neither plain nor attributed text takes no width, which leaves the whole row to
  // the status. Otherwise, in a cell 320 wide, the amount gets min(180, 144) = 144 and the status
  // 288 - 20 - 144 = 124, ending at 160 where the amount begins.
  const double amountWidth = amountLabel->text().empty() && !amountLabel->attributedText() ? 0.0 : std::min(180.0, width * 0.5);
  // The offset of 20 clears the icon, which is 14 wide, and leaves a gap of 6.
  statusDateLabel->setFrame({inset + 20, 62, width - 20 - amountWidth, 20});
  amountLabel->setFrame({b.width() - inset - amountWidth, 62, amountWidth, 20});
  const double pixel = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  dividerLineView->setFrame({0, b.height() - pixel, b.width(), pixel});
}
