/*
 * Shows the deals the presenter has loaded and keeps track of which one carries the check mark.
 * The table asks this controller for rows, which it reads from the presenter one at a time;
 * building the last row asks for more data. The mark is kept twice: as a deal identifier, which
 * survives reloads, and as a row, which reloadContent works out afresh from that identifier. Going
 * back reads the deal at the marked row, reports it to the presenter and then closes the screen.
 */
#include "Source/deals/DealList/DealListViewController.h"

#include <algorithm>

#include "Source/deals/DealList/DealListPresenter.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIBarButtonItemRedemption.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"

namespace {
constexpr double kTitleTop = 16;
constexpr double kTitleHeight = 20;
constexpr double kSideMargin = 20;
constexpr double kIndicatorHeight = 44;
}  // namespace

void DealListViewController::registerStoryboard() {
  ui::Storyboard::registerScene(
      DealListPresenter::kStoryboardName, "DealListViewController",
      [] { return std::make_shared<DealListViewController>(); }, true);
}

DealListViewController::~DealListViewController() {
  // The table is missing if the view was never loaded. Otherwise it may be held elsewhere and
  // outlive the controller, so its links back are cut first.
  if (tableView_) {
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>());
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>());
  }
}

void DealListViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.size.width, screen.size.height));
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  setView(root);
  listTitleLabel_ = std::make_shared<ui::Label>();
  topLine_ = std::make_shared<ui::View>();
  tableView_ = std::make_shared<ui::TableView>();
  tableView_->setAccessibilityIdentifier("deal_list_table");
  tableView_->registerCell(DealListTableViewCell::kReuseIdentifier, [](const std::string&) {
    auto cell = std::make_shared<DealListTableViewCell>();
    return cell;
  });
  loadMoreIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  loadMoreIndicator_->setHidesWhenStopped(true);
  root->addSubview(listTitleLabel_);
  root->addSubview(topLine_);
  root->addSubview(tableView_);
  root->addSubview(loadMoreIndicator_);
}

void DealListViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  // The handler is stored in a bar button that the controller's own navigation item holds. A
  // strong reference here would close a cycle and keep the controller alive for good.
  std::weak_ptr<DealListViewController> weak = sharedAs<DealListViewController>();
  navigationItem()->setLeftBarButtonItem(UIBarButtonItemRedemption::backBarButtonItem([weak](ui::BarButtonItem&) {
    if (auto self = weak.lock()) self->backAction();
  }));
  auto self = sharedAs<DealListViewController>();
  tableView_->setDelegate(self);
  tableView_->setDataSource(self);
  tableView_->setEstimatedRowHeight(100);
  tableView_->setRowHeight(ui::TableView::kAutomaticDimension);
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  // The refresh control is created once. If this method runs again, the old target is removed
  // first, so one pull does not call refreshData twice.
  if (!refreshControl_) {
    refreshControl_ = std::make_shared<ui::RefreshControl>();
    tableView_->addSubview(refreshControl_);
  } else {
    refreshControl_->removeTarget(nullptr, ui::ControlEvent::ValueChanged);
  }
  refreshControl_->addTarget(self, &DealListViewController::refreshData, ui::ControlEvent::ValueChanged);
  // Comes last, because content that arrives at once needs the table's data source and the refresh
  // control in place.
  if (auto owner = presenter()) owner->eventViewReady();
}

void DealListViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  const auto bounds = view()->bounds();
  listTitleLabel_->setFrame(ui::Rect(kSideMargin, kTitleTop, std::max(0.0, bounds.width() - 2 * kSideMargin), kTitleHeight));
  // 16 + 20 + 10 puts the line at 46, and the table starts directly below it.
  const double lineTop = kTitleTop + kTitleHeight + 10;
  topLine_->setFrame(ui::Rect(0, lineTop, bounds.width(), topLineHeight_));
  const double tableTop = lineTop + topLineHeight_;
  tableView_->setFrame(ui::Rect(0, tableTop, bounds.width(), std::max(0.0, bounds.height() - tableTop)));
  // The indicator lies over the bottom 44 points of the table. In a very short view it starts at
  // the table's top instead, so it does not cover the heading.
  loadMoreIndicator_->setFrame(
      ui::Rect(0, std::max(tableTop, bounds.height() - kIndicatorHeight), bounds.width(), kIndicatorHeight));
}

void DealListViewController::localize() {
  MTModuleViewController::localize();
  const std::string title = KVLocalizedString("navigation_navigation_promotions");
  setTitle(title);
  if (auto parent = parentViewController()) {
    // A parent that is a plain container gets the title as well; a navigation controller is left
    // out.
    if (!std::dynamic_pointer_cast<ui::NavigationController>(parent)) parent->setTitle(title);
  }
  listTitleLabel_->setText(KVLocalizedString("voucher_search_campaigns_custom_choose"));
}

void DealListViewController::customize() {
  MTModuleViewController::customize();
  listTitleLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(12));
  listTitleLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  view()->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  tableView_->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  topLine_->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  topLineHeight_ = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  // viewDidLayoutSubviews places the line and the table from topLineHeight_, so a new height needs
  // another layout pass.
  view()->setNeedsLayout();
}

void DealListViewController::refreshData() {
  if (auto owner = presenter()) owner->eventResetData(true, std::nullopt);
}

void DealListViewController::backAction() {
  auto owner = presenter();
  if (owner && selectedIndexPath_) {
    // The row is turned back into a deal before the screen closes. With no marked row, or no deal
    // at it, the presenter is told nothing, but the screen still closes.
    if (auto item = itemAt(*selectedIndexPath_)) owner->eventViewDidReturnWithCampaign(item->dealUUID());
  }
  if (auto navigation = navigationController()) navigation->popViewController(true);
}

std::shared_ptr<DealListItemDO> DealListViewController::itemAt(ui::IndexPath indexPath) const {
  auto owner = presenter();
  if (!owner) return nullptr;
  auto object = owner->objectAtIndex(indexPath.row, indexPath.section, std::nullopt);
  // The pointer form of any_cast gives null for an empty or differently typed value instead of
  // throwing, so a row that is not loaded comes out as a null item.
  auto item = std::any_cast<std::shared_ptr<DealListItemDO>>(&object);
  return item ? *item : nullptr;
}

// --- the list base

void DealListViewController::reloadContent(const std::string&, bool remoteData, bool changedData, bool pendingData) {
  // With none of the three flags set there is nothing new to show, and the table is left as it is.
  if (!remoteData && !changedData && !pendingData) return;
  auto owner = presenter();
  // Until the merchant taps a row, the check mark stays with the campaign the picker came with.
  if (!userChoseDeal_ && owner) selectedDealUUID_ = owner->preselectedDealId();
  // The mark follows the campaign: its row is looked up again in what is loaded now.
  selectedIndexPath_ = owner ? owner->indexPathForDeal(selectedDealUUID_) : std::nullopt;
  // Must follow the lookup above, since cellForRow compares each row with selectedIndexPath_ to
  // decide on the mark.
  tableView_->reloadData();
}

void DealListViewController::showError(const MTAbstractError& error, const std::string&) {
  MTModuleViewController::showError(error);
}

void DealListViewController::showPagingIndicator(bool show, unsigned long page, const std::string&) {
  // The refresh control exists only from viewDidLoad on; calls before that are ignored.
  if (!refreshControl_) return;
  // During a pull to refresh its own spinner is enough: a show request adds no second indicator,
  // and a hide request ends the pull.
  if (refreshControl_->isRefreshing()) {
    if (!show) refreshControl_->endRefreshing();
    return;
  }
  // Page 1 has the loading view; later pages use the small indicator at the bottom, so the rows
  // already loaded stay visible.
  if (page == 1) {
    showLoadingView(show);
  } else if (show) {
    loadMoreIndicator_->startAnimating();
  } else {
    loadMoreIndicator_->stopAnimating();
  }
}

// --- table

int DealListViewController::numberOfSections(ui::TableView&) {
  auto owner = presenter();
  return owner ? static_cast<int>(owner->numberOfSectionsForContent(std::nullopt)) : 0;
}

int DealListViewController::numberOfRows(ui::TableView&, int section) {
  auto owner = presenter();
  return owner ? static_cast<int>(owner->numberOfObjectsInSection(section, std::nullopt)) : 0;
}

std::shared_ptr<ui::TableViewCell> DealListViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<DealListTableViewCell>(
      table.dequeueReusableCell(DealListTableViewCell::kReuseIdentifier, indexPath));
  // A table data source has to return a cell, so a failed dequeue gives a blank one.
  if (!cell) return std::make_shared<ui::TableViewCell>();
  if (auto item = itemAt(indexPath)) cell->setup(*item, selectedIndexPath_ && *selectedIndexPath_ == indexPath);
  auto owner = presenter();
  if (owner) {
    const long sections = owner->numberOfSectionsForContent(std::nullopt);
    const long rows = owner->numberOfObjectsInSection(indexPath.section, std::nullopt);
    // True just for the last row of the last section: with 20 rows in one section, row 19 gives 19
    // + 1 >= 20 and asks for the next page, while row 18 does not. The request is not forced.
    if (indexPath.section + 1 >= sections && indexPath.row + 1 >= rows) owner->eventNeedsMoreData(false, std::nullopt);
  }
  return cell;
}

void DealListViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  table.deselectRow(indexPath, false);
  // Tapping the marked row again changes nothing; the mark cannot be taken off by a tap.
  if (selectedIndexPath_ && *selectedIndexPath_ == indexPath) return;
  auto item = itemAt(indexPath);
  if (!item) return;
  const auto previous = selectedIndexPath_;
  // The new selection has to be stored before the rows reload, because cellForRow reads it while
  // rebuilding them.
  selectedIndexPath_ = indexPath;
  selectedDealUUID_ = item->dealUUID();
  // From here on reloadContent keeps the tapped deal instead of going back to the preselected one.
  userChoseDeal_ = true;
  std::vector<ui::IndexPath> rows;
  // The row that loses the mark is redrawn too; on a first choice there is none, and only the
  // tapped row reloads.
  if (previous) rows.push_back(*previous);
  rows.push_back(indexPath);
  table.beginUpdates();
  table.reloadRows(rows, ui::RowAnimation::None);
  table.endUpdates();
}
