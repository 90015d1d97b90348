/*
 * Declares the screen that joins the table, the summary bar, the no-results view and the search
 * field to one presenter by being the delegate of each. User events arrive through the delegate
 * overrides and go on to the presenter, whose answers come back through the
 * VoucherListViewProtocol methods. The views are created in steps, so some accessors return null
 * until their step has run. The only list state kept here is the search term and the layout flag;
 * the rows stay with the presenter.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "Source/uikit/KVNavigationBarSearchView.h"
#include "Source/uikit/KVSearchOverlayView.h"
#include "Source/vouchers/List/VoucherListNoDataView.h"
#include "Source/vouchers/List/VoucherListProtocols.h"
#include "Source/vouchers/List/VoucherListSummaryView.h"
#include "platform/ui/TableView.h"

namespace ui {
class ActivityIndicatorView;
class BarButtonItem;
}  // namespace ui

// The voucher list: rows paged as the merchant scrolls, pull to refresh, the filter and search
// buttons, the summary bar while a filter or code is in effect, the no-results view, and a code
// search field over the navigation bar. Every decision is the presenter's.
class VoucherListViewController : public MTModuleViewController<VoucherListPresenterProtocol>,
                                  public VoucherListViewProtocol,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public KVNavigationBarSearchViewDelegate,
                                  public VoucherListSummaryViewDelegate,
                                  public VoucherListNoDataViewDelegate {
 public:
  static constexpr const char* kPageName = "voucher_search";
  // Used for both the fade in and the fade out of the search field.
  static constexpr double kSearchFadeSeconds = 0.38;

  // The page id under which tracking knows this screen.
  std::string className() const override { return "redemption.VoucherListViewController"; }
  // Has to run before viewDidLoad(), which dereferences the table, the summary bar and the
  // no-results view made here.
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void localize() override;

  // VoucherListViewProtocol
  void reloadContent(const std::string& key, bool remoteData, bool changedData, bool pendingData) override;
  // The key is dropped, so both overloads show an error the same way.
  void showError(const MTAbstractError& error, const std::string& key) override;
  void showError(const MTAbstractError& error) override;
  // Pages count from 1. Call with show true and later false for the same page, so that the
  // indicator started is the one stopped.
  void showPagingIndicator(bool show, unsigned long page, const std::string& key) override;
  // Passing false clears the summary: bar hidden, table visible, both buttons gray and the
  // remembered search term dropped.
  void showFilterSummary(bool show, const std::optional<VoucherListSummaryDO>& summary) override;

  // Actions.
  void refreshData();
  void didTapFilterButton();
  void didTapSearchButton();

  // ui::TableViewDataSource and delegate
  int numberOfSections(ui::TableView& table) override;
  int numberOfRows(ui::TableView& table, int section) override;
  // Besides filling the cell, this drives the paging, by asking the presenter for more when the
  // last row is built.
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath path) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath path) override;

  // KVNavigationBarSearchViewDelegate
  std::optional<bool> searchViewShouldChangeCharactersInRange(KVNavigationBarSearchView&, ui::Range,
                                                              const std::string&) override;
  void searchViewTextDidChange(KVNavigationBarSearchView&, const std::string&) override;
  void searchViewTextDidBeginEditing(KVNavigationBarSearchView&) override;
  void searchViewTextDidEndEditing(KVNavigationBarSearchView&) override;
  void searchViewTextDidCancelEditing(KVNavigationBarSearchView&) override;
  // Gives the presenter's verdict on the typed code before the search is sent.
  std::optional<bool> searchViewShouldReturnSearchTerm(KVNavigationBarSearchView&, const std::string&) override;

  // Closing the bar clears filter and search together, just as onClearFilters() does.
  void onCloseSummary(VoucherListSummaryView& view) override;
  void onClearFilters(VoucherListNoDataView& view) override;

  // Outlets.
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  // Null until viewDidLoad().
  const std::shared_ptr<ui::RefreshControl>& refreshControl() const { return refreshControl_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& loadMoreIndicator() const { return loadMoreIndicator_; }
  const std::shared_ptr<VoucherListSummaryView>& summaryView() const { return summaryView_; }
  const std::shared_ptr<VoucherListNoDataView>& noDataView() const { return noDataView_; }
  const std::shared_ptr<ui::BarButtonItem>& filterButton() const { return filterButton_; }
  const std::shared_ptr<ui::BarButtonItem>& searchButton() const { return searchButton_; }
  // Null until the search button is first tapped with a navigation bar present; kept after the
  // search closes.
  const std::shared_ptr<KVNavigationBarSearchView>& searchNavBar() const { return searchNavBar_; }
  const std::shared_ptr<KVSearchOverlayView>& searchOverlay() const { return searchOverlay_; }
  const std::optional<std::string>& searchTerm() const { return searchTerm_; }
  // Which of the table's two top constraints is active.
  bool tableViewSummaryTopConstraintActive() const { return summaryLayout_; }

 private:
  // Shows or hides the dimming layer over the list, with an optional hint text; when shown it is
  // brought in front of the other views.
  void showOverlay(bool show, const std::optional<std::string>& message);
  // May be called when no search was opened; it then only hides the overlay.
  void closeSearch();

  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::RefreshControl> refreshControl_;
  std::shared_ptr<ui::ActivityIndicatorView> loadMoreIndicator_;
  std::shared_ptr<VoucherListSummaryView> summaryView_;
  std::shared_ptr<VoucherListNoDataView> noDataView_;
  std::shared_ptr<ui::BarButtonItem> filterButton_;
  std::shared_ptr<ui::BarButtonItem> searchButton_;
  std::shared_ptr<KVNavigationBarSearchView> searchNavBar_;
  std::shared_ptr<KVSearchOverlayView> searchOverlay_;
  // The code in effect as last reported by the presenter, not what is being typed. Empty when no
  // summary is shown.
  std::optional<std::string> searchTerm_;
  // True while the table has to leave room for the summary bar. Read during layout, so a change
  // needs setNeedsLayout() to take effect.
  bool summaryLayout_ = false;
};
