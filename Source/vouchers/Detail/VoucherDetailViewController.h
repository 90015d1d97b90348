/*
 * Declares the screen for a single voucher, which serves as data source and delegate of its own
 * table and as delegate of the status and bill cells. Voucher data, errors and loading states come
 * in through the VoucherDetailViewProtocol overrides, while the cells report fine print toggles
 * and changes of bill and tip through the delegate overrides. What the screen keeps between those
 * calls is the shown voucher, the new amounts, the editing flag and the bottom constraint value.
 * The public accessors only read that state.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "Source/vouchers/Detail/VoucherDetailBillTotalTableViewCell.h"
#include "Source/vouchers/Detail/VoucherDetailProtocols.h"
#include "Source/vouchers/Detail/VoucherDetailStatusTableViewCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableView.h"

// Only shared pointers to the button appear in this header, so a forward declaration is enough and
// includers are spared the button's own header.
class KVPrimaryButton;

// One voucher: title, status and, for a redeemed voucher, the bill and tip with an update
// button under the table. The keyboard raises the content while it shows.
class VoucherDetailViewController : public MTModuleViewController<VoucherDetailPresenterProtocol>,
                                    public VoucherDetailViewProtocol,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public VoucherDetailStatusTableViewCellDelegate,
                                    public VoucherDetailBillTotalTableViewCellDelegate {
 public:
  static constexpr double kButtonHeight = 48;
  ~VoucherDetailViewController() override;

  // The page id under which tracking knows this screen.
  std::string className() const override { return "redemption.VoucherDetailViewController"; }
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void localize() override;
  void customize() override;

  // VoucherDetailViewProtocol
  void updateViewWithDO(const std::shared_ptr<VoucherDetailDO>& voucher) override;
  void showError(const MTAbstractError& error) override;
  void showLoading(bool show) override;
  void showLoadingUpdate(bool show) override;

  void onBackAction();
  void updateButtonPressed();
  void keyboardWillShow(const foundation::Notification& note);
  void keyboardWillHide(const foundation::Notification& note);

  int numberOfRows(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath path) override;

  void toggleFinePrint(VoucherDetailStatusTableViewCell& cell) override;
  void billSectionDataChanged(std::int64_t bill, std::int64_t tip) override;
  void billSectionRequiresUpdateBill(std::int64_t bill, std::int64_t tip) override;
  void billSectionChangingEditing(bool editing) override;

  // These accessors return references to the members themselves, so a caller that needs the object
  // to outlive this controller must copy the shared pointer. The pointers start out null.
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<KVPrimaryButton>& updateButton() const { return updateButton_; }
  const std::shared_ptr<VoucherDetailDO>& voucherDO() const { return voucherDO_; }
  double bottomConstraint() const { return bottomConstraint_; }
  bool isBillEditing() const { return isBillEditing_; }

 private:
  void scrollToLastRow();

  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<KVPrimaryButton> updateButton_;
  double bottomConstraint_ = 0;
  std::shared_ptr<VoucherDetailDO> voucherDO_;
  // An empty optional is distinct from a stored 0, so having no new amount and having a new amount
  // of zero can be told apart. The same holds for the tip below.
  std::optional<std::int64_t> newAmount_;
  std::optional<std::int64_t> newTipAmount_;
  bool isBillEditing_ = false;
  std::shared_ptr<VoucherDetailStatusTableViewCell> sizingCell_;
};
