#pragma once

#include <memory>
#include <vector>

#include "Source/deals/DealDetail/DealDetailDealTableViewCell.h"
#include "Source/deals/DealDetail/DealDetailOptionTableViewCell.h"
#include "Source/deals/DealDetail/DealDetailProtocols.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/TableView.h"

// The deal detail: the deal's row with its buttons, then one row per option with a fine print
// that expands in place. Rows expanded stay expanded across new display objects.
class DealDetailViewController : public MTModuleViewController<DealDetailPresenterProtocol>,
                                 public DealDetailViewProtocol,
                                 public DealDetailDealTableViewCellDelegate,
                                 public DealDetailOptionTableViewCellDelegate,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
 public:
  static void registerStoryboard();

  ~DealDetailViewController() override;

  void loadView() override;
  void viewDidLoad() override;

  // DealDetailViewProtocol
  void updateViewWithDO(const std::shared_ptr<DealDetailDO>& deal) override;
  void showLoading(bool show) override;
  // The header stays as it was; the alert says the deal could not be loaded.
  void showError(const MTAbstractError& error) override;

  // Cells
  void voucherButtonTouchUpInside() override;
  void salescapButtonTouchUpInside() override;
  void impactReportButtonTouchUpInside() override;
  void expandFinePrint(DealDetailOptionTableViewCell& cell) override;
  void collapseFinePrint(DealDetailOptionTableViewCell& cell) override;

  // Table
  int numberOfRows(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override;

  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& loadingIndicatorView() const { return loadingIndicatorView_; }
  const std::shared_ptr<DealDetailDO>& deal() const { return deal_; }
  const std::vector<ui::IndexPath>& expanded() const { return expanded_; }

 private:
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::ActivityIndicatorView> loadingIndicatorView_;
  std::shared_ptr<DealDetailDO> deal_;
  std::vector<ui::IndexPath> expanded_;
};
