/*
 * Shows reviews by segment in a table and switches between the table, a loading view and a
 * no-results view. The presenter supplies the rows and receives the events. A change of segment is
 * reported to it, setUpContentForKeys takes the new key and raises the loading view, and
 * reloadContent or showError then settles what is seen. contentKey_ names the segment on show, and
 * answers for another key are dropped. Expanded rows and measured heights are remembered by index
 * path, so they have to be dropped when the paths come to mean other reviews.
 */
#include "Source/feedback/Views/FeedbackListViewController.h"

#include <algorithm>

#include "Source/feedback/FeedbackList/FeedbackListError.h"
#include "Source/feedback/FeedbackList/FeedbackListFilterType.h"
#include "Source/feedback/Views/FeedbackListNoResultsView.h"
#include "Source/feedback/Views/FeedbackListTopView.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/SegmentedControl.h"

namespace {

// The presenter hands out its objects as std::any. An empty one, or one holding another type,
// gives null here instead of an exception.
std::shared_ptr<FeedbackListItemDO> itemOf(const std::any& object) {
  if (const auto* item = std::any_cast<std::shared_ptr<FeedbackListItemDO>>(&object)) return *item;
  return nullptr;
}

}  // namespace

ui::UserInterfaceIdiom FeedbackListViewController::interfaceIdiom() {
  // Asked once and then kept for the life of the controller.
  if (!interfaceIdiom_) interfaceIdiom_ = ui::Application::shared().idiom();
  return *interfaceIdiom_;
}

std::shared_ptr<ui::SegmentedControl> FeedbackListViewController::feedbackSegments() const {
  auto top = topView();
  return top ? top->feedbackSegments() : nullptr;
}

// --- the scene's layout

void FeedbackListViewController::loadView() {
  MTModuleViewController::loadView();
  auto root = view();
  auto top = FeedbackListTopView::create();
  auto table = std::make_shared<ui::TableView>();
  auto noResults = FeedbackListNoResultsView::create();
  auto loading = std::make_shared<ui::View>();
  auto loadingText = std::make_shared<ui::Label>();
  auto loadMore = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  // Later subviews lie over earlier ones, so the no-results and loading views cover the table's
  // area and the paging spinner stays on top.
  for (const std::shared_ptr<ui::View>& subview :
       std::vector<std::shared_ptr<ui::View>>{top, table, noResults, loading, loadMore}) {
    subview->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(subview);
  }
  loadingText->setTranslatesAutoresizingMaskIntoConstraints(false);
  loadingText->setTextAlignment(ui::TextAlignment::Center);
  loading->addSubview(loadingText);
  table->setAccessibilityIdentifier("feedback_table");
  loading->setAccessibilityIdentifier("feedback_loading");
  topView_ = top;
  tableView_ = table;
  noResultsView_ = noResults;
  loadingView_ = loading;
  loadingLabel_ = loadingText;
  loadMoreIndicator_ = loadMore;

  using ui::LayoutConstraint;
  const std::map<std::string, std::shared_ptr<ui::View>> views{
      {"top", top}, {"table", table}, {"noResults", noResults}, {"loading", loading}, {"text", loadingText},
      {"more", loadMore}};
  const std::map<std::string, double> metrics{{"topHeight", kTopViewHeight}};
  root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[top]|", 0, metrics, views));
  root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[top(topHeight)][table]|", 0, metrics, views));
  auto leading = LayoutConstraint::make(table, ui::LayoutAttribute::Leading, ui::LayoutRelation::Equal, root,
                                        ui::LayoutAttribute::Leading);
  // Written from the root to the table, the reverse of the leading one, so that a positive
  // constant insets this side too. With 16 on both, a root 768 wide gives a table 736 wide.
  auto trailing = LayoutConstraint::make(root, ui::LayoutAttribute::Trailing, ui::LayoutRelation::Equal, table,
                                         ui::LayoutAttribute::Trailing);
  root->addConstraints({leading, trailing});
  // Kept because applyMargins changes the constants of these two later.
  leading_ = leading;
  trailing_ = trailing;
  root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[noResults]|", 0, metrics, views));
  root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:[top][noResults]|", 0, metrics, views));
  root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[loading]|", 0, metrics, views));
  root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:[top][loading]|", 0, metrics, views));
  loading->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|-(16)-[text]-(16)-|", 0, metrics, views));
  loading->addConstraint(LayoutConstraint::make(loadingText, ui::LayoutAttribute::CenterY, ui::LayoutRelation::Equal,
                                                loading, ui::LayoutAttribute::CenterY));
  root->addConstraint(LayoutConstraint::make(loadMore, ui::LayoutAttribute::CenterX, ui::LayoutRelation::Equal, root,
                                             ui::LayoutAttribute::CenterX));
  root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:[more]-(12)-|", 0, metrics, views));
  loadMore->setHidesWhenStopped(true);

  auto segments = top->feedbackSegments();
  std::weak_ptr<FeedbackListViewController> weak = sharedAs<FeedbackListViewController>();
  // The control belongs to the view this controller owns, so a strong pointer in the callback
  // would close a cycle.
  segments->addTarget(
      this, [weak](ui::Control&) { if (auto self = weak.lock()) self->feedbackSegmentChanged(); },
      ui::ControlEvent::ValueChanged);
}

void FeedbackListViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  auto table = tableView();
  std::weak_ptr<FeedbackListViewController> weak = sharedAs<FeedbackListViewController>();
  if (!refreshControl_) {
    refreshControl_ = std::make_shared<ui::RefreshControl>();
    table->addSubview(refreshControl_);
  } else {
    // A control left from an earlier load still has its target; with a second one added, each pull
    // would call refreshData twice.
    refreshControl_->removeTarget(this, ui::ControlEvent::ValueChanged);
  }
  refreshControl_->addTarget(
      this, [weak](ui::Control&) { if (auto self = weak.lock()) self->refreshData(); }, ui::ControlEvent::ValueChanged);

  if (auto noResults = noResultsView()) {
    noResults->setup();
    // Hidden from the start, because showLoading(false) brings the table back only while this view
    // is hidden.
    noResults->setHidden(true);
  }
  auto self = sharedAs<FeedbackListViewController>();
  table->setDataSource(self);
  table->setDelegate(self);
  // Rows take their height from the cell's own constraints; the estimate stands in for rows not
  // measured yet.
  table->setRowHeight(ui::TableView::kAutomaticDimension);
  table->setEstimatedRowHeight(kEstimatedRowHeight);
  table->setShowsVerticalScrollIndicator(false);
  table->setAllowsSelection(false);
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table->registerCell(FeedbackListTableViewCell::kReuseIdentifier,
                      [](const std::string&) { return FeedbackListTableViewCell::create(); });
  applyMargins();
  // Comes last, so that whatever the presenter does in answer finds the data source, the cell type
  // and the margins in place.
  if (auto presenter = this->presenter()) presenter->eventViewReady();
}

void FeedbackListViewController::viewWillAppear(bool animated) {
  MTModuleViewController::viewWillAppear(animated);
  // The orientation may have changed while the screen was covered.
  applyMargins();
}

void FeedbackListViewController::viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator) {
  std::weak_ptr<FeedbackListViewController> weak = sharedAs<FeedbackListViewController>();
  // The margins wait for the second callback, because they depend on the orientation and the turn
  // is still to come when this method is called.
  coordinator.animateAlongside({}, [weak](const ui::TransitionCoordinator&) {
    if (auto self = weak.lock()) self->applyMargins();
  });
  MTModuleViewController::viewWillTransitionToSize(size, coordinator);
}

void FeedbackListViewController::applyMargins() {
  double margin = 0;
  if (interfaceIdiom() == ui::UserInterfaceIdiom::Pad) {
    // Values above 2 are the landscape ones in UIKit's numbering. A phone skips this and keeps a
    // margin of 0.
    margin = static_cast<int>(ui::Application::shared().statusBarOrientation()) > 2 ? 64 : 16;
  }
  if (auto leading = contentViewLeadingConstraint()) leading->setConstant(margin);
  if (auto trailing = contentViewTrailingConstraint()) trailing->setConstant(margin);
  if (auto top = topView()) {
    // The band's side margin depends on the orientation as well, and its own check in
    // layoutSubviews notices only a change of width, so it is told to compute again.
    top->setNeedsUpdateConstraints();
    top->setNeedsLayout();
  }
}

void FeedbackListViewController::localize() {
  MTModuleViewController::localize();
  if (auto label = loadingLabel()) label->setText(KVLocalizedString("general_loading"));
  const std::string title = KVLocalizedString("dashboard_dashboard_feedback");
  setTitle(title);
  // A container around this screen gets the same title, since it may be the one whose title is on
  // show.
  if (auto parent = parentViewController()) parent->setTitle(title);
}

void FeedbackListViewController::customize() {
  MTModuleViewController::customize();
  view()->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  if (auto table = tableView()) table->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  if (auto loading = loadingView()) loading->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  if (auto label = loadingLabel()) {
    label->setFont(UIFontRedemption1::MTLightFontWithSize(30));
    label->setTextColor(UIColorMerchant::MTMediumGrayColor());
  }
}

// --- segments and contents

void FeedbackListViewController::setupWithDOsWithSegments(const std::vector<FeedbackListSegmentDO>& segments,
                                                          long selectedIndex) {
  // A selection out of range shows the first segment.
  if (selectedIndex < 0 || selectedIndex >= static_cast<long>(segments.size())) selectedIndex = 0;
  // With three segments, both -1 and 3 have become 0 by now. An empty list also passes 0.
  if (auto top = topView()) top->setupWithSegments(segments, selectedIndex);
}

void FeedbackListViewController::feedbackSegmentChanged() {
  if (auto table = tableView()) table->reloadData();
  // Both sets hold bare index paths without a segment, so row 4 opened in one segment would appear
  // open in the next.
  expandedReplyPaths_.clear();
  expandedFeedbackPaths_.clear();
  auto presenter = this->presenter();
  if (!presenter) return;
  auto control = feedbackSegments();
  const auto segment = presenter->segmentAtIndex(control ? control->selectedSegmentIndex() : 0);
  // contentKey_ is still the old one here and changes in setUpContentForKeys. Without a matching
  // segment the key for all reviews is asked for.
  presenter->eventShowContentForKeys({segment ? segment->contentKey() : std::string(kFeedbackContentKeyAll)});
}

void FeedbackListViewController::setUpContentForKeys(const std::vector<std::string>& keys) {
  // Has to come first: the position is stored under contentKey_, which is about to change, and the
  // row heights can be read only while the table is not hidden.
  storeScrollPosition();
  if (refreshControl_) refreshControl_->endRefreshing();
  if (auto more = loadMoreIndicator()) more->stopAnimating();
  // Only the first key counts. An empty list leaves no key, and isShown then accepts answers for
  // any.
  contentKey_ = keys.empty() ? std::nullopt : std::optional<std::string>(keys.front());
  showLoading(true);
}

void FeedbackListViewController::showLoading(bool show) {
  auto loading = loadingView();
  auto table = tableView();
  auto noResults = noResultsView();
  if (!loading || !table || !noResults) return;
  if (show) {
    loading->setHidden(false);
    table->setHidden(true);
    noResults->setHidden(true);
  } else {
    loading->setHidden(true);
    // The table comes back unless the no-results view was shown in the meantime. Raising the
    // loading view hides that view, so an old empty result does not carry over to the next load.
    table->setHidden(!noResults->isHidden());
  }
}

void FeedbackListViewController::presentViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                       bool animated) {
  present(viewController, animated);
}

bool FeedbackListViewController::isShown(const std::string& key) const {
  // An answer without a key is taken as meant for the segment on show, and so is any answer while
  // no segment has been chosen.
  return !contentKey_ || key.empty() || key == *contentKey_;
}

void FeedbackListViewController::reloadContent(const std::string& key, bool remoteData, bool changedData,
                                               bool pendingData) {
  // A late answer for a segment no longer shown leaves this one alone.
  if (!isShown(key)) return;
  // A content started again from its first page: its rows are other reviews now.
  if (!remoteData && changedData) {
    expandedFeedbackPaths_.clear();
    expandedReplyPaths_.clear();
    // The heights belong to the former reviews at these paths and would give wrong estimates for
    // the new ones.
    rowHeights_.erase(heightKey());
  } else {
    // The rows are the same, so their heights are noted before the reload drops the cells.
    rememberRowHeights();
  }
  if (auto table = tableView()) table->reloadData();
  // With neither flag set, the list goes back to the row stored for this segment, after the reload
  // because the row is checked against the table's new counts. In the other cases the loading view
  // goes away, unless pendingData says there is more to wait for.
  if (!remoteData && !changedData) {
    restoreScrollPosition();
  } else if (!pendingData) {
    showLoading(false);
  }
}

// Picks one of three indicators: the refresh control during a pull, the loading view for page 1,
// the small spinner for other pages. Page 3 starts the spinner on show and stops it on hide.
void FeedbackListViewController::showPagingIndicator(bool show, unsigned long page, const std::string& key) {
  if (!refreshControl_ || !isShown(key)) return;
  auto more = loadMoreIndicator();
  if (show) {
    // The pull already has its own indicator, and the loading view would hide the list under the
    // finger.
    if (refreshControl_->isRefreshing()) return;
    if (page == 1) {
      showLoading(true);
    } else if (more) {
      more->startAnimating();
    }
    return;
  }
  // Checked before the page, in the same order as on show. A pull loads without the loading view,
  // so ending the refresh is enough.
  if (refreshControl_->isRefreshing()) {
    refreshControl_->endRefreshing();
  } else if (page == 1) {
    showLoading(false);
  } else if (more) {
    more->stopAnimating();
  }
}

void FeedbackListViewController::showError(const MTAbstractError& error, const std::string& key) {
  if (!isShown(key)) return;
  // An empty listing is a result to show in place, not an error to report. The domain is compared
  // too, because a code has a meaning only within its domain.
  if (error.domain() == FeedbackListError::defaultDomain() &&
      error.code() == static_cast<long>(FeedbackListErrorCode::listingNoResultsError)) {
    if (auto noResults = noResultsView()) {
      noResults->showMessageForContentKey(key.empty() ? std::string(kFeedbackContentKeyAll) : key);
      // Has to come before showLoading(false), which would otherwise bring the table back.
      noResults->setHidden(false);
    }
    showLoading(false);
    if (refreshControl_) refreshControl_->endRefreshing();
    if (auto more = loadMoreIndicator()) more->stopAnimating();
    return;
  }
  KVViewController::showError(error);
}

void FeedbackListViewController::refreshData() {
  auto table = tableView();
  // During a pull the table is already held at the top by the control; moving it then would
  // disturb the gesture. A refresh started any other way scrolls up first.
  if (table && refreshControl_ && !refreshControl_->isRefreshing()) table->setContentOffset({0, 0}, true);
  if (auto presenter = this->presenter()) presenter->eventResetData(true, contentKey_);
}

// --- table

int FeedbackListViewController::numberOfSections(ui::TableView&) {
  auto presenter = this->presenter();
  // Without a presenter the table is simply empty.
  return presenter ? static_cast<int>(presenter->numberOfSectionsForContent(contentKey_)) : 0;
}

int FeedbackListViewController::numberOfRows(ui::TableView&, int section) {
  auto presenter = this->presenter();
  return presenter ? static_cast<int>(presenter->numberOfObjectsInSection(section, contentKey_)) : 0;
}

std::shared_ptr<ui::TableViewCell> FeedbackListViewController::cellForRow(ui::TableView& table, ui::IndexPath path) {
  auto cell = std::dynamic_pointer_cast<FeedbackListTableViewCell>(
      table.dequeueReusableCell(FeedbackListTableViewCell::kReuseIdentifier, path));
  auto presenter = this->presenter();
  if (!cell || !presenter) return cell;
  // An object that is not a review leaves the cell as it was dequeued.
  if (auto item = itemOf(presenter->objectAtIndex(path.row, path.section, contentKey_))) {
    // The cell measures its texts at the row's width.
    cell->setFrame(ui::Rect(0, 0, table.bounds().width(), cell->frame().height()));
    cell->setupWithDO(*item, expandedFeedbackPaths_.contains(path), expandedReplyPaths_.contains(path), path,
                      sharedAs<FeedbackListViewController>());
  }
  const int sections = table.numberOfSections();
  // Building the last row of the last section is the sign that the end is near. With two sections
  // and 20 rows in the second, that is section 1, row 19. It holds again each time that row is
  // built, so the presenter can get the request more than once.
  if (path.section + 1 >= sections && path.row + 1 >= table.numberOfRows(path.section)) {
    presenter->eventNeedsMoreData(false, contentKey_);
    tracker_.trackFeedbackSeeMoreWithPage(path.row);
  }
  return cell;
}

std::shared_ptr<ui::View> FeedbackListViewController::viewForHeader(ui::TableView& table, int) {
  // The view is as high as heightForHeader says, 1 point, and its border draws the line between
  // sections.
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, table.bounds().width(), 1));
  header->layer()->setBorderWidth(UIViewExtensions::onePixelScreenScaleBasedLineWidth());
  header->layer()->setBorderColor(UIColorMerchant::MTLightGrayColor());
  return header;
}

std::optional<double> FeedbackListViewController::heightForHeader(ui::TableView&, int) { return 1; }

// A height measured before is a better estimate than the constant. The table places rows it has
// not built by their estimates, so this keeps the list from jumping when it is reloaded or
// scrolled back to a stored row.
std::optional<double> FeedbackListViewController::estimatedHeightForRow(ui::TableView&, ui::IndexPath path) {
  auto segment = rowHeights_.find(heightKey());
  if (segment != rowHeights_.end()) {
    auto row = segment->second.find(path);
    if (row != segment->second.end()) return row->second;
  }
  return kEstimatedRowHeight;
}

void FeedbackListViewController::rememberRowHeights() {
  auto table = tableView();
  // A hidden table is skipped, as its rows may not be laid out for what is on show.
  if (!table || table->isHidden()) return;
  auto& heights = rowHeights_[heightKey()];
  // A newer height replaces the older one, so a row measured after a turn or an expansion counts
  // with its latest size.
  for (const auto& path : table->indexPathsForVisibleRows()) heights[path] = table->rectForRow(path).height();
}

void FeedbackListViewController::scrollViewDidScroll(ui::ScrollView&) { rememberRowHeights(); }

void FeedbackListViewController::didEndDisplayingCell(ui::TableView&, ui::TableViewCell& cell, ui::IndexPath path) {
  // Catches a row's final height as it leaves the screen. A cell without a height was never laid
  // out and would spoil the estimate.
  if (cell.frame().height() > 0) rowHeights_[heightKey()][path] = cell.frame().height();
}

void FeedbackListViewController::scrollViewDidEndDecelerating(ui::ScrollView&) { storeScrollPosition(); }

void FeedbackListViewController::scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) {
  // When the list goes on gliding, scrollViewDidEndDecelerating stores the position once it has
  // come to rest.
  if (!willDecelerate) storeScrollPosition();
}

void FeedbackListViewController::storeScrollPosition() {
  auto table = tableView();
  auto presenter = this->presenter();
  if (!table || !presenter) return;
  rememberRowHeights();
  auto visible = table->indexPathsForVisibleRows();
  // With nothing visible, the position stored earlier stays as it is.
  if (visible.empty()) return;
  // Takes the smallest path, so the result does not depend on the order in which the table lists
  // its visible rows.
  const auto first = *std::min_element(visible.begin(), visible.end());
  presenter->storeFirstVisibleObjectIndex(first.row, first.section, contentKey_);
}

void FeedbackListViewController::restoreScrollPosition() {
  auto table = tableView();
  auto presenter = this->presenter();
  if (!table || !presenter) return;
  const long section = presenter->restoreFirstVisibleObjectSectionForContent(contentKey_);
  const long row = presenter->restoreFirstVisibleObjectIndexForContent(contentKey_);
  // A negative value is no usable position, and the content may have shrunk since it was stored:
  // row 25 of a list that now has 20 leaves the scroll alone. The section is checked before its
  // rows are counted.
  if (section < 0 || row < 0 || section >= table->numberOfSections() || row >= table->numberOfRows(static_cast<int>(section))) {
    return;
  }
  table->scrollToRow(ui::IndexPath::forRow(static_cast<int>(row), static_cast<int>(section)),
                     ui::TableViewScrollPosition::Top, false);
}

// --- rows

void FeedbackListViewController::reloadRow(ui::IndexPath path) {
  auto table = tableView();
  if (!table) return;
  // The row is about to change its height, so the remembered one no longer holds.
  rowHeights_[heightKey()].erase(path);
  table->beginUpdates();
  table->reloadRows({path}, ui::RowAnimation::Automatic);
  table->endUpdates();
}

void FeedbackListViewController::feedbackDidTapViewMoreAtIndexPath(ui::IndexPath path) {
  // The set is changed before the reload, because cellForRow reads it to decide how the text is
  // shown.
  expandedFeedbackPaths_.insert(path);
  reloadRow(path);
}

void FeedbackListViewController::replyDidTapViewMoreAtIndexPath(ui::IndexPath path) {
  expandedReplyPaths_.insert(path);
  reloadRow(path);
}

void FeedbackListViewController::feedbackDidTapViewLessAtIndexPath(ui::IndexPath path) {
  // A row that was not expanded has nothing to fold, so the reload and its animation are skipped.
  if (expandedFeedbackPaths_.erase(path) == 0) return;
  reloadRow(path);
}

void FeedbackListViewController::replyDidTapViewLessAtIndexPath(ui::IndexPath path) {
  if (expandedReplyPaths_.erase(path) == 0) return;
  reloadRow(path);
}

void FeedbackListViewController::feedbackDidTapMoreActionsWithIdentifier(const std::string& identifier,
                                                                         const std::shared_ptr<ui::View>& sender) {
  // Works by identifier, so it does not depend on the row's present path.
  if (auto presenter = this->presenter()) presenter->eventShowMoreActionsForFeedbackId(identifier, sender);
}
