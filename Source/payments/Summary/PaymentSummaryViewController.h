#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Source/payments/Summary/PaymentSummaryPresenterProtocol.h"
#include "Source/payments/Summary/PaymentSummaryViewProtocol.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class MTPaymentHistoryEntryDO;
class MTPaymentSummaryItemDO;
class PaymentSummaryDealDO;
class PaymentSummaryOptionDO;

// The statement of one payment, deal by deal with each deal's options and their item payments,
// subtotals, the payments of no deal and the total; the check date and amount as title. While
// it loads a spinner turns; a failure of the module shows in place of the table.
class PaymentSummaryViewController : public MTModuleViewController<PaymentSummaryPresenterProtocol>,
                                     public PaymentSummaryViewProtocol,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate {
 public:
  // One row of the statement.
  struct Line {
    enum class Kind { item, option, deal, optionSubtotal, dealSubtotal, dealsTotal, total, adjustment };
    Kind kind;
    std::shared_ptr<MTPaymentSummaryItemDO> item;      // item, adjustment
    std::shared_ptr<PaymentSummaryOptionDO> option;    // option
    std::shared_ptr<PaymentSummaryDealDO> deal;        // deal
    std::string text;                                  // the subtotals and totals
  };

  ~PaymentSummaryViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator) override;

  // PaymentSummaryViewProtocol
  void updateTitleWithDO(const std::shared_ptr<MTPaymentHistoryEntryDO>& payment) override;
  void updateViewWithDO(const std::shared_ptr<MTPaymentHistoryEntryDO>& payment) override;
  void showError(const MTAbstractError& error) override;

  // Table
  int numberOfRows(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override;

  // The rows of a statement, in order.
  static std::vector<Line> linesForSummary(const MTPaymentHistoryEntryDO& summary);

  const std::shared_ptr<MTPaymentHistoryEntryDO>& summary() const { return summary_; }
  void setSummary(std::shared_ptr<MTPaymentHistoryEntryDO> summary) { summary_ = std::move(summary); }
  const std::vector<Line>& lines() const { return lines_; }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<ui::View>& errorView() const { return errorView_; }
  const std::shared_ptr<ui::Label>& errorLabel() const { return errorLabel_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }

 private:
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::View> errorView_;
  std::shared_ptr<ui::Label> errorLabel_;
  std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
  std::shared_ptr<MTPaymentHistoryEntryDO> summary_;
  std::vector<Line> lines_;
};
