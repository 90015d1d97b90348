/*
 * Declares the voucher card and the delegate that hears its button. The owner gets a cell from
 * create(), fills it with setupForVoucher(), and on a press is handed the cell, from which it
 * reads voucher(). The cell keeps both voucher and delegate weakly, so their owners must hold
 * them.
 */
#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

class KVMultiRedemptionTableViewCell;
class KVPrimaryButton;
class KVVoucher;

namespace ui {
class Label;
class View;
}  // namespace ui

class KVMultiRedemptionTableViewCellDelegate {
 public:
  virtual ~KVMultiRedemptionTableViewCellDelegate() = default;
  virtual void didTouchUpInsideActionButtonInCell(KVMultiRedemptionTableViewCell& cell) = 0;
};

// A row of the several-vouchers screen: value, option, status, code, expiry and a redeem button.
class KVMultiRedemptionTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_multiredemptioncell";

  // Use this, not the constructor alone: without awake() the labels and the button are null and
  // filling the cell would dereference them.
  static std::shared_ptr<KVMultiRedemptionTableViewCell> create();
  KVMultiRedemptionTableViewCell();
  void prepareForReuse() override;
  void layoutSubviews() override;

  void setupForVoucher(const std::shared_ptr<KVVoucher>& voucher,
                       const std::shared_ptr<KVMultiRedemptionTableViewCellDelegate>& delegate);
  // Refills the cell as a side effect, with no delegate.
  double calculateHeightForVoucher(const std::shared_ptr<KVVoucher>& voucher);
  void buttonAction();

  const std::shared_ptr<ui::Label>& valueLabel() const { return valueLabel_; }
  const std::shared_ptr<ui::Label>& infoLabel() const { return infoLabel_; }
  const std::shared_ptr<ui::Label>& statusTitleLabel() const { return statusTitleLabel_; }
  const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<ui::Label>& securityCodeLabel() const { return securityCodeLabel_; }
  const std::shared_ptr<ui::Label>& expirationLabel() const { return expirationLabel_; }
  const std::shared_ptr<KVPrimaryButton>& actionButton() const { return actionButton_; }
  // Null once the voucher's owner has let it go, so callers must check.
  std::shared_ptr<KVVoucher> voucher() const { return voucher_.lock(); }

 private:
  void awake();
  // Lays the content out for a width; answers the height it takes.
  double layoutForWidth(double width);

  std::shared_ptr<ui::View> innerView_;
  std::shared_ptr<ui::Label> valueLabel_, infoLabel_, expirationTitleLabel_, statusTitleLabel_, securityCodeTitleLabel_,
      expirationLabel_, statusLabel_, securityCodeLabel_;
  std::shared_ptr<KVPrimaryButton> actionButton_;
  // Weak because the delegate may itself own cells, as the list screen does with its sizing cell;
  // a strong pointer would form a cycle.
  std::weak_ptr<KVMultiRedemptionTableViewCellDelegate> delegate_;
  std::weak_ptr<KVVoucher> voucher_;
};
