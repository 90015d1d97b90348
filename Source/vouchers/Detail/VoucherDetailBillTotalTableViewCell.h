#pragma once

#include <cstdint>
#include <memory>

#include "Source/uikit/CurrencyEditLabel.h"
#include "Source/uikit/CurrencyEditLabelDelegate.h"
#include "Source/vouchers/Detail/VoucherDetailDO.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class Label;
}

// The screen that shows the bill row: hears the typed amounts, the editing state and the
// request to send.
class VoucherDetailBillTotalTableViewCellDelegate {
 public:
  virtual ~VoucherDetailBillTotalTableViewCellDelegate() = default;
  virtual void billSectionDataChanged(std::int64_t bill, std::int64_t tip) = 0;
  virtual void billSectionRequiresUpdateBill(std::int64_t bill, std::int64_t tip) = 0;
  virtual void billSectionChangingEditing(bool editing) = 0;
};

// The bill total and tip of a redeemed voucher, each editable in place as cents; return on the
// bill moves to the tip, return on the tip asks to send. Amounts the merchant changed survive a
// reload of the table until the voucher holds them (the update stored them).
class VoucherDetailBillTotalTableViewCell : public ui::TableViewCell, public CurrencyEditLabelDelegate {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_voucherBillTotalCell";
  static constexpr double kHeight = 132;
  explicit VoucherDetailBillTotalTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier)
      : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}
  static std::shared_ptr<VoucherDetailBillTotalTableViewCell> create();
  void awakeFromNib() override;
  void setupWithVoucher(const VoucherDetailDO& voucher,
                        const std::shared_ptr<VoucherDetailBillTotalTableViewCellDelegate>& delegate);
  void onBillLabelTapped();
  void onTipLabelTapped();
  void layoutSubviews() override;

  void currencyLabelDidChangeEditing(CurrencyEditLabel& label) override;
  void currencyLabelDidChangeAmount(CurrencyEditLabel& label, std::int64_t newAmount) override;
  void currencyLabelDidPressReturn(CurrencyEditLabel& label) override;

  std::shared_ptr<ui::Label> trackBillTotalLabel, billTotalLabel, tipTotalLabel;
  std::shared_ptr<CurrencyEditLabel> billAmountCurrencyLabel, tipAmountCurrencyLabel;
  std::shared_ptr<ui::View> totalTipView, totalBillView;
  // Weak: the screen owns the table that owns this row.
  std::weak_ptr<VoucherDetailBillTotalTableViewCellDelegate> delegate;
};
