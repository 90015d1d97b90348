/*
 * Builds the deal detail screen in code and feeds its table from one display object. The presenter
 * pushes a deal in through updateViewWithDO, which stores it and reloads; numberOfRows and
 * cellForRow then read it back, with row 0 for the deal and each later row for one option. Button
 * touches travel the other way, from the cells through this controller to the presenter. Fine
 * print state lives here as a list of index paths, because cells are reused and cannot hold it.
 * loadView has to run before the other view methods, which use the table and the indicator
 * unchecked.
 */
#include "Source/deals/DealDetail/DealDetailViewController.h"

#include <algorithm>

#include "Source/deals/DealDetail/MTDealDetailPresenter.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"

void DealDetailViewController::registerStoryboard() {
  ui::Storyboard::registerScene(
      MTDealDetailPresenter::kStoryboardName, "DealDetailViewController",
      [] { return std::make_shared<DealDetailViewController>(); }, true);
}

// The table can outlive this controller if something else holds it, so both links are cut here.
// tableView_ is still null when the view was never loaded.
DealDetailViewController::~DealDetailViewController() {
  if (tableView_) {
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>());
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>());
  }
}

void DealDetailViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  const ui::Rect frame(0, 0, screen.size.width, screen.size.height);
  auto root = std::make_shared<ui::View>(frame);
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  root->setBackgroundColor(ui::Color::white());
  setView(root);
  tableView_ = std::make_shared<ui::TableView>(frame);
  tableView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  tableView_->setAccessibilityIdentifier("deal_detail_table");
  tableView_->setBackgroundColor(ui::Color::white());
  tableView_->registerCell(DealDetailDealTableViewCell::kReuseIdentifier, [](const std::string&) {
    auto cell = std::make_shared<DealDetailDealTableViewCell>();
    return cell;
  });
  tableView_->registerCell(DealDetailOptionTableViewCell::kReuseIdentifier, [](const std::string&) {
    auto cell = std::make_shared<DealDetailOptionTableViewCell>();
    return cell;
  });
  root->addSubview(tableView_);
  loadingIndicatorView_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  loadingIndicatorView_->setHidesWhenStopped(true);
  // Centres a 40 by 40 square: in a frame 320 wide the left edge is 320 / 2 - 20 = 140. The four
  // flexible margins keep it centred when the root resizes.
  loadingIndicatorView_->setFrame(ui::Rect(frame.width() / 2 - 20, frame.height() / 2 - 20, 40, 40));
  loadingIndicatorView_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin |
                                             ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin);
  // Added after the table so that it is drawn above the rows.
  root->addSubview(loadingIndicatorView_);
}

void DealDetailViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  setTitle(KVLocalizedString("dashboard_tile_active_campaings_description"));
  auto self = sharedAs<DealDetailViewController>();
  tableView_->setDelegate(self);
  tableView_->setDataSource(self);
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setEstimatedRowHeight(700);
  tableView_->setRowHeight(ui::TableView::kAutomaticDimension);
  tableView_->setAllowsSelection(false);
  // Comes last because the presenter may call updateViewWithDO before this returns, and the reload
  // needs the delegate and data source in place.
  if (auto owner = presenter()) owner->eventViewReady();
}

void DealDetailViewController::updateViewWithDO(const std::shared_ptr<DealDetailDO>& deal) {
  // Set before the reload, since the row count and the cells are read from deal_. The expanded_
  // list is left alone, and its entries refer to row positions, not to particular options.
  deal_ = deal;
  tableView_->reloadData();
}

void DealDetailViewController::showLoading(bool show) {
  if (show) {
    loadingIndicatorView_->startAnimating();
  } else {
    loadingIndicatorView_->stopAnimating();
  }
}

void DealDetailViewController::showError(const MTAbstractError& error) { MTModuleViewController::showError(error); }

void DealDetailViewController::voucherButtonTouchUpInside() {
  if (auto owner = presenter()) owner->eventShowVouchers();
}

void DealDetailViewController::salescapButtonTouchUpInside() {
  if (auto owner = presenter()) owner->eventSalesCap();
}

void DealDetailViewController::impactReportButtonTouchUpInside() {
  if (auto owner = presenter()) owner->eventShowImpactReport();
}

void DealDetailViewController::expandFinePrint(DealDetailOptionTableViewCell& cell) {
  // No path comes back for a cell that is not currently a row of the table, and the touch is then
  // dropped.
  const auto path = tableView_->indexPathForCell(&cell);
  if (!path) return;
  // Recorded before the reload, because cellForRow looks the path up in expanded_ to decide how to
  // set the row up.
  expanded_.push_back(*path);
  tableView_->reloadRows({*path}, ui::RowAnimation::None);
}

void DealDetailViewController::collapseFinePrint(DealDetailOptionTableViewCell& cell) {
  const auto path = tableView_->indexPathForCell(&cell);
  if (!path) return;
  // Removes every equal entry, so a path recorded twice is still fully collapsed by one call.
  expanded_.erase(std::remove(expanded_.begin(), expanded_.end(), *path), expanded_.end());
  tableView_->reloadRows({*path}, ui::RowAnimation::None);
}

int DealDetailViewController::numberOfRows(ui::TableView&, int) {
  // A deal with 3 options gives 4 rows, the first being the deal's own. Before a deal arrives the
  // table is empty.
  return deal_ ? static_cast<int>(deal_->options().size()) + 1 : 0;
}

std::shared_ptr<ui::TableViewCell> DealDetailViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto self = sharedAs<DealDetailViewController>();
  if (indexPath.row == 0) {
    auto cell = std::dynamic_pointer_cast<DealDetailDealTableViewCell>(
        table.dequeueReusableCell(DealDetailDealTableViewCell::kReuseIdentifier, indexPath));
    if (cell && deal_) {
      cell->setup(*deal_, self);
      cell->layoutIfNeeded();
    }
    // A plain cell stands in when the dequeued one is missing or of another type, so the table is
    // never handed null.
    return cell ? cell : std::make_shared<ui::TableViewCell>();
  }
  auto cell = std::dynamic_pointer_cast<DealDetailOptionTableViewCell>(
      table.dequeueReusableCell(DealDetailOptionTableViewCell::kReuseIdentifier, indexPath));
  // Row 0 has returned above, so row 1 maps to option 0 and the subtraction does not wrap below
  // zero.
  const auto index = static_cast<std::size_t>(indexPath.row - 1);
  if (cell && deal_ && index < deal_->options().size() && deal_->options()[index]) {
    const bool expanded = std::find(expanded_.begin(), expanded_.end(), indexPath) != expanded_.end();
    cell->setup(*deal_->options()[index], expanded, self);
    cell->layoutIfNeeded();
  }
  return cell ? cell : std::make_shared<ui::TableViewCell>();
}
