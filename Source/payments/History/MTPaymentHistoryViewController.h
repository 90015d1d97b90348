#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/payments/History/MTPaymentHistoryPresenterProtocol.h"
#include "Source/payments/History/MTPaymentHistoryTableViewCell.h"
#include "Source/payments/History/MTPaymentHistoryViewProtocol.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/TableView.h"

// The payment history: one row per payment, pull to refresh, a loading view for the first page
// and a small spinner for later ones. In landscape (the tablet's container) the chosen row stays
// highlighted and the first row is chosen by itself, so that a statement always shows beside
// the list.
class MTPaymentHistoryViewController : public MTModuleViewController<MTPaymentHistoryPresenterProtocol>,
                                       public MTPaymentHistoryViewProtocol,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
 public:
  ~MTPaymentHistoryViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void willRotateToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration) override;
  void viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator) override;

  // MTPaymentHistoryViewProtocol
  void reloadContent(const std::string& key, bool remoteData, bool changedData, bool pendingData) override;
  using KVViewController::showError;  // the one-argument form stays reachable
  void showError(const MTAbstractError& error, const std::string& key) override;
  void showPagingIndicator(bool show, unsigned long page, const std::string& key) override;
  void refreshData() override;

  // Table
  int numberOfRows(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;

  void applyStyleForOrientation(ui::InterfaceOrientation orientation);
  void setRefreshSelector();

  bool highlighSelection() const { return highlighSelection_; }
  const std::optional<long>& selectedItem() const { return selectedItem_; }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& pagingActivityIndicator() const { return pagingActivityIndicator_; }
  const std::shared_ptr<ui::RefreshControl>& refreshControl() const { return refreshControl_; }

 private:
  void mt_selectDefaultCell();
  void handleSelectionOfRow(long row);
  bool hasRows();

  bool highlighSelection_ = false;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::ActivityIndicatorView> pagingActivityIndicator_;
  std::shared_ptr<ui::RefreshControl> refreshControl_;
  std::optional<long> selectedItem_;
};
