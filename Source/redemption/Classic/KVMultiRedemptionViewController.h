#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Source/redemption/Classic/KVValidatedBillUpdateViewController.h"
#include "Source/redemption/Classic/KVMultiRedemptionTableViewCell.h"
#include "Source/redemption/Classic/KVVoucherSearchHit.h"
#include "Source/redemption/KVRedemptionControllerDelegate.h"
#include "Source/shell/module/KVViewController.h"
#include "platform/ui/TableView.h"

class KVRedemptionController;

// Several vouchers of one customer found by name: all are validated at once, listed when every
// validation has answered, and redeemed row by row.
class KVMultiRedemptionViewController : public KVViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate,
                                        public KVMultiRedemptionTableViewCellDelegate,
                                        public KVRedemptionControllerDelegate {
 public:
  static constexpr const char* kDetailSegue = "seg_multiVoucherDetail";
  static constexpr const char* kRedeemSegue = "seg_multiRedemptionRedeem";

  KVMultiRedemptionViewController();
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  bool prefersFloatingActionViewHidden() const override { return true; }

  const std::vector<KVVoucherSearchHit>& voucherSearchArray() const { return voucherSearchArray_; }
  void setVoucherSearchArray(std::vector<KVVoucherSearchHit> vouchers) { voucherSearchArray_ = std::move(vouchers); }
  const std::vector<std::shared_ptr<KVVoucher>>& vouchers() const { return vouchers_; }
  long pendingValidations() const { return pendingValidations_; }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<KVRedemptionController>& redemptionController() const { return redemptionController_; }

  int numberOfRows(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;
  void didTouchUpInsideActionButtonInCell(KVMultiRedemptionTableViewCell& cell) override;

  void didValidateVoucher(const std::shared_ptr<KVVoucher>& voucher) override;
  void didRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher) override;
  void didFailValidateVoucher(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) override;
  void didFailRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) override;

 private:
  void validationAnswered();
  void kv_continueRedemptionOfVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                      KVValidatedBillUpdateViewController::Record record);

  std::vector<KVVoucherSearchHit> voucherSearchArray_;
  std::shared_ptr<KVRedemptionController> redemptionController_;
  std::vector<std::shared_ptr<KVVoucher>> vouchers_;
  long pendingValidations_ = 0;
  // The batch goes out once: showing the screen again while answers are due sends nothing more.
  bool validationsSent_ = false;
  // A card's redemption is on its way or done and the next screen not yet shown: presses on any
  // card's button send nothing more until then or a failure.
  bool redeeming_ = false;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<KVMultiRedemptionTableViewCell> sizingCell_;
};
