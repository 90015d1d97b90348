/*
 * Declares a screen that shows a voucher and closes from its button. The base class's hooks divide
 * the work: loadView() creates the views, localize() and customize() set fixed texts and fonts,
 * and fillData() brings in the voucher's data. The view accessors return null until loadView() has
 * run.
 */
#pragma once

#include <memory>

#include "Source/shell/module/KVViewController.h"

class KVPrimaryButton;
class KVVoucher;

namespace ui {
class ImageView;
class Label;
class ScrollView;
}  // namespace ui

// One voucher in full: value, option, deal image, status, code, expiry and fine print.
class KVVoucherViewController : public KVViewController {
 public:
  void loadView() override;
  void viewDidLayoutSubviews() override;
  void fillData() override { setupVoucherInfo(); }
  void localize() override;
  void customize() override;
  bool prefersFloatingActionViewHidden() const override { return true; }

  std::shared_ptr<KVVoucher> voucher() const { return voucher_; }
  // Only stores the pointer: a screen already filled keeps showing the former voucher until
  // setupVoucherInfo() runs again.
  void setVoucher(const std::shared_ptr<KVVoucher>& voucher) { voucher_ = voucher; }
  void doneAction();
  void setupVoucherInfo();

  const std::shared_ptr<ui::Label>& valueLabel() const { return valueLabel_; }
  const std::shared_ptr<ui::Label>& infoLabel() const { return infoLabel_; }
  const std::shared_ptr<ui::ImageView>& dealImageView() const { return dealImageView_; }
  const std::shared_ptr<ui::Label>& statusTitleLabel() const { return statusTitleLabel_; }
  const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<ui::Label>& securityCodeLabel() const { return securityCodeLabel_; }
  const std::shared_ptr<ui::Label>& expirationTitleLabel() const { return expirationTitleLabel_; }
  const std::shared_ptr<ui::Label>& expirationLabel() const { return expirationLabel_; }
  const std::shared_ptr<ui::Label>& finePrintTitleLabel() const { return finePrintTitleLabel_; }
  const std::shared_ptr<ui::Label>& finePrintLabel() const { return finePrintLabel_; }

 private:
  // May be null, in which case setupVoucherInfo() returns at once and leaves the labels as they
  // are.
  std::shared_ptr<KVVoucher> voucher_;
  std::shared_ptr<ui::ScrollView> scrollView_;
  // Shared with the scroll view they are added to; kept here so that filling and layout can reach
  // each one directly.
  std::shared_ptr<ui::Label> valueLabel_, infoLabel_, finePrintTitleLabel_, expirationTitleLabel_, statusTitleLabel_,
      securityCodeTitleLabel_, finePrintLabel_, expirationLabel_, statusLabel_, securityCodeLabel_;
  std::shared_ptr<ui::ImageView> dealImageView_;
  std::shared_ptr<KVPrimaryButton> firstButton_;
};
