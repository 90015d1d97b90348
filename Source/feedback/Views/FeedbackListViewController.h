#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Source/feedback/FeedbackList/FeedbackListProtocols.h"
#include "Source/feedback/Tracking/FeedbackListTracker.h"
#include "Source/feedback/Views/FeedbackListTableViewCell.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/TableView.h"

class FeedbackListNoResultsView;
class FeedbackListTopView;

namespace ui {
class ActivityIndicatorView;
class Label;
class LayoutConstraint;
class SegmentedControl;
}  // namespace ui

// The customer reviews: the segment control on top, the chosen segment's reviews below, one per
// row with its reply, pull to refresh, a small indicator while a further page loads, a loading
// view while a segment loads from its first page, and a no-results view for a segment without
// reviews. The next page is asked for when the last row shows.
class FeedbackListViewController : public MTModuleViewController<FeedbackListPresenterProtocol>,
                                   public FeedbackListViewProtocol,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public FeedbackListTableViewCellDelegate {
 public:
  static constexpr double kTopViewHeight = 50;
  static constexpr double kEstimatedRowHeight = 300;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator) override;
  void localize() override;
  void customize() override;

  // Actions.
  void feedbackSegmentChanged();
  void refreshData() override;

  // FeedbackListViewProtocol
  void setupWithDOsWithSegments(const std::vector<FeedbackListSegmentDO>& segments, long selectedIndex) override;
  void showLoading(bool show) override;
  void presentViewController(const std::shared_ptr<ui::ViewController>& viewController, bool animated) override;
  void reloadContent(const std::string& key, bool remoteData, bool changedData, bool pendingData) override;
  using KVViewController::showError;
  void showError(const MTAbstractError& error, const std::string& key) override;
  void setUpContentForKeys(const std::vector<std::string>& keys) override;
  void showPagingIndicator(bool show, unsigned long page, const std::string& key) override;

  // Table.
  int numberOfSections(ui::TableView& table) override;
  int numberOfRows(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath path) override;
  std::shared_ptr<ui::View> viewForHeader(ui::TableView& table, int section) override;
  std::optional<double> heightForHeader(ui::TableView& table, int section) override;
  // A row's last measured height in its segment, else the estimate: a segment shown again
  // comes back exactly at the row it was left on.
  std::optional<double> estimatedHeightForRow(ui::TableView& table, ui::IndexPath path) override;
  void scrollViewDidScroll(ui::ScrollView& scroll) override;
  void didEndDisplayingCell(ui::TableView& table, ui::TableViewCell& cell, ui::IndexPath path) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scroll) override;
  void scrollViewDidEndDragging(ui::ScrollView& scroll, bool willDecelerate) override;

  // FeedbackListTableViewCellDelegate
  void feedbackDidTapMoreActionsWithIdentifier(const std::string& identifier,
                                               const std::shared_ptr<ui::View>& sender) override;
  void replyDidTapViewMoreAtIndexPath(ui::IndexPath path) override;
  void replyDidTapViewLessAtIndexPath(ui::IndexPath path) override;
  void feedbackDidTapViewMoreAtIndexPath(ui::IndexPath path) override;
  void feedbackDidTapViewLessAtIndexPath(ui::IndexPath path) override;

  const std::optional<std::string>& contentKey() const { return contentKey_; }
  ui::UserInterfaceIdiom interfaceIdiom();
  void setInterfaceIdiom(ui::UserInterfaceIdiom idiom) { interfaceIdiom_ = idiom; }
  const std::shared_ptr<ui::RefreshControl>& refreshControl() const { return refreshControl_; }
  std::shared_ptr<ui::TableView> tableView() const { return tableView_.lock(); }
  std::shared_ptr<FeedbackListTopView> topView() const { return topView_.lock(); }
  std::shared_ptr<ui::SegmentedControl> feedbackSegments() const;
  std::shared_ptr<FeedbackListNoResultsView> noResultsView() const { return noResultsView_.lock(); }
  std::shared_ptr<ui::View> loadingView() const { return loadingView_.lock(); }
  std::shared_ptr<ui::Label> loadingLabel() const { return loadingLabel_.lock(); }
  std::shared_ptr<ui::ActivityIndicatorView> loadMoreIndicator() const { return loadMoreIndicator_.lock(); }
  std::shared_ptr<ui::LayoutConstraint> contentViewLeadingConstraint() const { return leading_.lock(); }
  std::shared_ptr<ui::LayoutConstraint> contentViewTrailingConstraint() const { return trailing_.lock(); }
  // Expanded rows are a set: a second expand of the same row changes nothing.
  const std::set<ui::IndexPath>& expandedFeedbackPaths() const { return expandedFeedbackPaths_; }
  const std::set<ui::IndexPath>& expandedReplyPaths() const { return expandedReplyPaths_; }

 private:
  void applyMargins();
  void storeScrollPosition();
  void restoreScrollPosition();
  void reloadRow(ui::IndexPath path);
  void rememberRowHeights();
  // Whether the key is the segment shown (answers for another one are late and dropped).
  bool isShown(const std::string& key) const;
  std::string heightKey() const { return contentKey_.value_or(""); }

  std::shared_ptr<ui::RefreshControl> refreshControl_;
  FeedbackListTracker tracker_;
  std::optional<ui::UserInterfaceIdiom> interfaceIdiom_;
  std::optional<std::string> contentKey_;
  std::weak_ptr<FeedbackListTopView> topView_;
  std::weak_ptr<ui::ActivityIndicatorView> loadMoreIndicator_;
  std::weak_ptr<ui::TableView> tableView_;
  std::weak_ptr<FeedbackListNoResultsView> noResultsView_;
  std::weak_ptr<ui::LayoutConstraint> leading_;
  std::weak_ptr<ui::LayoutConstraint> trailing_;
  std::weak_ptr<ui::View> loadingView_;
  std::weak_ptr<ui::Label> loadingLabel_;
  std::set<ui::IndexPath> expandedFeedbackPaths_;
  std::set<ui::IndexPath> expandedReplyPaths_;
  std::map<std::string, std::map<ui::IndexPath, double>> rowHeights_;
};
