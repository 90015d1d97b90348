#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/deals/DealList/DealListProtocols.h"
#include "Source/deals/DealList/DealListTableViewCell.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

// The campaign picker's screen: a heading, a hair line and the table of the merchant's deals,
// with pull to refresh and a load-more indicator under the table. Tapping a row moves the check
// mark; going back hands the checked campaign to the presenter.
class DealListViewController : public MTModuleViewController<DealListPresenterProtocol>,
                               public virtual DealListViewProtocol,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate {
 public:
  // The storyboard "DealList" with this screen as its initial scene.
  static void registerStoryboard();

  ~DealListViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void localize() override;
  void customize() override;

  void refreshData();
  void backAction();

  // DealListViewProtocol
  void reloadContent(const std::string& key, bool remoteData, bool changedData, bool pendingData) override;
  using KVViewController::showError;  // the one-argument form stays reachable
  void showError(const MTAbstractError& error, const std::string& key) override;
  void showPagingIndicator(bool show, unsigned long page, const std::string& key) override;

  // Table
  int numberOfSections(ui::TableView& table) override;
  int numberOfRows(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;

  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<ui::RefreshControl>& refreshControl() const { return refreshControl_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& loadMoreIndicator() const { return loadMoreIndicator_; }
  const std::shared_ptr<ui::Label>& listTitleLabel() const { return listTitleLabel_; }
  const std::shared_ptr<ui::View>& topLine() const { return topLine_; }
  const std::optional<ui::IndexPath>& selectedIndexPath() const { return selectedIndexPath_; }
  // The campaign carrying the check mark (loaded or not).
  const std::optional<std::string>& selectedDealUUID() const { return selectedDealUUID_; }

 private:
  std::shared_ptr<DealListItemDO> itemAt(ui::IndexPath indexPath) const;

  std::shared_ptr<ui::RefreshControl> refreshControl_;
  std::optional<ui::IndexPath> selectedIndexPath_;
  std::optional<std::string> selectedDealUUID_;
  bool userChoseDeal_ = false;
  std::shared_ptr<ui::ActivityIndicatorView> loadMoreIndicator_;
  std::shared_ptr<ui::Label> listTitleLabel_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::View> topLine_;
  double topLineHeight_ = 1;
};
