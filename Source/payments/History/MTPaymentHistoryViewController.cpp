/*
 * Shows the payments in a table and passes the user's actions to the presenter. Rows are read from
 * the presenter by index, and making the cell of the last row asks for more data; results come
 * back through reloadContent, showPagingIndicator and showError. selectedItem_ remembers the
 * chosen row and highlighSelection_ whether the layout is landscape, and together they decide what
 * is highlighted. The table is made in loadView, which has to run before the other view callbacks
 * use it.
 */
#include "Source/payments/History/MTPaymentHistoryViewController.h"

#include "Source/payments/History/MTPaymentHistoryEntryDO.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Application.h"

namespace {

constexpr double kPagingIndicatorHeight = 44;

bool isLandscape(ui::InterfaceOrientation orientation) {
  return orientation == ui::InterfaceOrientation::LandscapeLeft ||
         orientation == ui::InterfaceOrientation::LandscapeRight;
}

}  // namespace

MTPaymentHistoryViewController::~MTPaymentHistoryViewController() {
  // The table is null if the view was never loaded. One that is still held elsewhere must not keep
  // links to this controller.
  if (tableView_) {
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>());
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>());
  }
}

void MTPaymentHistoryViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.size.width, screen.size.height));
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  root->setBackgroundColor(ui::Color::white());
  setView(root);
  tableView_ = std::make_shared<ui::TableView>(root->bounds());
  tableView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setAccessibilityIdentifier("payment_history_list");
  // The registration has to use the same identifier that cellForRow dequeues with.
  tableView_->registerCell(MTPaymentHistoryTableViewCell::reuseIdentifier(),
                           [](const std::string&) { return std::make_shared<MTPaymentHistoryTableViewCell>(); });
  root->addSubview(tableView_);
  // Below the last row, where the next page will appear.
  auto footer = std::make_shared<ui::View>(ui::Rect(0, 0, root->width(), kPagingIndicatorHeight));
  footer->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
  pagingActivityIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  // Centred in the footer: at a width of 320 the spinner starts at 145, with 7 above and below it
  // in the height of 44.
  pagingActivityIndicator_->setFrame({root->width() / 2 - 15, 7, 30, 30});
  pagingActivityIndicator_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin |
                                                ui::Autoresizing::FlexibleRightMargin);
  pagingActivityIndicator_->setHidesWhenStopped(true);
  footer->addSubview(pagingActivityIndicator_);
  tableView_->setTableFooterView(footer);
}

void MTPaymentHistoryViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  auto self = sharedAs<MTPaymentHistoryViewController>();
  tableView_->setDelegate(self);
  tableView_->setDataSource(self);
  applyStyleForOrientation(ui::Application::shared().statusBarOrientation());
  setRefreshSelector();
  // Covers the empty table until showPagingIndicator reports the end of the first page.
  showLoadingView(true);
}

void MTPaymentHistoryViewController::viewWillAppear(bool animated) {
  MTModuleViewController::viewWillAppear(animated);
  setTitle(KVLocalizedString("navigation_navigation_payments"));
}

void MTPaymentHistoryViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  tableView_->setContentInset({0, 0, 0, 0});
  tableView_->setScrollIndicatorInsets({0, 0, 0, 0});
}

void MTPaymentHistoryViewController::willRotateToInterfaceOrientation(ui::InterfaceOrientation orientation,
                                                                      double duration) {
  MTModuleViewController::willRotateToInterfaceOrientation(orientation, duration);
  applyStyleForOrientation(orientation);
}

void MTPaymentHistoryViewController::viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator) {
  MTModuleViewController::viewWillTransitionToSize(size, coordinator);
  applyStyleForOrientation(ui::Application::shared().statusBarOrientation());
}

// --- orientation and selection

void MTPaymentHistoryViewController::applyStyleForOrientation(ui::InterfaceOrientation orientation) {
  // Set before the check for rows, so that a list still empty now knows its orientation when
  // reloadContent later picks the default row.
  highlighSelection_ = isLandscape(orientation);
  if (!hasRows()) return;
  // A kept row beyond the rows now loaded (after a shorter refresh) counts as none.
  if (selectedItem_ && *selectedItem_ >= tableView_->numberOfRows(0)) selectedItem_.reset();
  // In landscape this picks row 0 and opens its payment. In portrait it does nothing, and the path
  // below falls back to row 0 for the deselect.
  if (!selectedItem_) mt_selectDefaultCell();
  const ui::IndexPath path{0, static_cast<int>(selectedItem_.value_or(0))};
  if (highlighSelection_) {
    tableView_->selectRow(path, true, ui::TableViewScrollPosition::None);
  } else {
    tableView_->deselectRow(path, true);
  }
}

void MTPaymentHistoryViewController::mt_selectDefaultCell() {
  // An existing choice wins, so a reload neither replaces the user's row nor opens the first
  // payment a second time.
  if (!highlighSelection_ || selectedItem_ || !hasRows()) return;
  selectedItem_ = 0;
  tableView_->selectRow(ui::IndexPath{0, 0}, false, ui::TableViewScrollPosition::None);
  // Selecting in code is followed by the same handling as a tap, so the payment opens and the
  // click is tracked here too.
  handleSelectionOfRow(0);
}

bool MTPaymentHistoryViewController::hasRows() {
  // The order matters: the table may not exist yet, and section 0 is only asked about once there
  // is a section.
  return tableView_ && tableView_->numberOfSections() > 0 && tableView_->numberOfRows(0) > 0;
}

void MTPaymentHistoryViewController::didSelectRow(ui::TableView&, ui::IndexPath indexPath) {
  // Remembered in portrait as well, where the highlight is removed at once: turning to landscape
  // later highlights this row.
  selectedItem_ = indexPath.row;
  if (!highlighSelection_) tableView_->deselectRow(indexPath, true);
  handleSelectionOfRow(indexPath.row);
}

void MTPaymentHistoryViewController::handleSelectionOfRow(long row) {
  // The row's texts come from its entry, so a row whose cell is off screen reports the same.
  auto owner = presenter();
  if (!owner) return;
  auto object = owner->objectAtIndex(row, 0, std::nullopt);
  auto* entry = std::any_cast<std::shared_ptr<MTPaymentHistoryEntryDO>>(&object);
  // A row without an entry, such as an index past the end, is neither tracked nor opened.
  if (!entry || !*entry) return;
  const auto& payment = **entry;
  Tracking::SXTrackClick("payment_list", "payment",
                         SXTrackingServiceProtocol::ClickData{{"status", MTPaymentHistoryTableViewCell::infoText(payment)},
                                                              {"statement_date", payment.formattedCheckDate()},
                                                              {"amount", payment.formattedAmount()}},
                         static_cast<std::uint64_t>(row), std::nullopt);
  owner->eventShowPaymentDetails(payment.identifier());
}

// --- list view

void MTPaymentHistoryViewController::reloadContent(const std::string&, bool, bool, bool pendingData) {
  tableView_->reloadData();
  // While data is still pending no row is picked, so a payment is not opened from rows about to
  // change; the choice waits for a reload without pending data.
  if (!pendingData) mt_selectDefaultCell();
}

void MTPaymentHistoryViewController::showError(const MTAbstractError& error, const std::string&) {
  // There is a single list, so the key is not needed and the one-argument form shows the error.
  KVViewController::showError(error);
}

void MTPaymentHistoryViewController::showPagingIndicator(bool show, unsigned long page, const std::string&) {
  // A pull already shows the refresh control's own spinner. No second indicator starts while it
  // turns, and the end of loading stops that spinner instead of the page's indicator.
  const bool pulled = refreshControl_ && refreshControl_->isRefreshing();
  if (show) {
    if (pulled) return;
    // Page 1 uses the full loading view, page 2 and later the footer spinner. The hiding branch
    // below must split the pages the same way, or the wrong indicator would be stopped.
    if (page <= 1) {
      showLoadingView(true);
    } else {
      pagingActivityIndicator_->startAnimating();
    }
    return;
  }
  if (pulled) {
    refreshControl_->endRefreshing();
  } else if (page <= 1) {
    showLoadingView(false);
  } else {
    pagingActivityIndicator_->stopAnimating();
  }
}

void MTPaymentHistoryViewController::refreshData() {
  // A refresh that did not start with a pull first jumps to the top, without animation. During a
  // pull the offset is left alone, since the gesture is holding the table there.
  if (refreshControl_ && !refreshControl_->isRefreshing()) {
    tableView_->setContentOffset({0, tableView_->minimumContentOffset().y}, false);
  }
  if (auto owner = presenter()) owner->eventResetData(true, std::nullopt);
}

void MTPaymentHistoryViewController::setRefreshSelector() {
  // Calling this again keeps the one control and removes its target before adding it back, so a
  // pull does not call refreshData twice.
  if (refreshControl_) {
    refreshControl_->removeTarget(this, ui::ControlEvent::ValueChanged);
  } else {
    refreshControl_ = std::make_shared<ui::RefreshControl>();
    tableView_->addSubview(refreshControl_);
  }
  refreshControl_->addTarget(sharedAs<MTPaymentHistoryViewController>(), &MTPaymentHistoryViewController::refreshData,
                             ui::ControlEvent::ValueChanged);
}

// --- table

int MTPaymentHistoryViewController::numberOfRows(ui::TableView&, int section) {
  auto owner = presenter();
  return owner ? static_cast<int>(owner->numberOfObjectsInSection(section, std::nullopt)) : 0;
}

std::shared_ptr<ui::TableViewCell> MTPaymentHistoryViewController::cellForRow(ui::TableView& table,
                                                                              ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<MTPaymentHistoryTableViewCell>(
      table.dequeueReusableCell(MTPaymentHistoryTableViewCell::reuseIdentifier(), indexPath));
  // From here on a cell is returned even without a presenter or an entry; it is then simply not
  // filled.
  if (!cell) return nullptr;
  auto owner = presenter();
  if (!owner) return cell;
  auto object = owner->objectAtIndex(indexPath.row, indexPath.section, std::nullopt);
  if (auto* entry = std::any_cast<std::shared_ptr<MTPaymentHistoryEntryDO>>(&object); entry && *entry) {
    cell->setupWithPaymentDisplayObject(**entry);
    cell->setAccessibilityIdentifier("payment_" + (*entry)->identifier());
  }
  // The highlight is put back whenever the chosen row gets a cell, so it survives a reload and
  // scrolling out of sight.
  if (highlighSelection_ && selectedItem_ && *selectedItem_ == indexPath.row) {
    table.selectRow(indexPath, false, ui::TableViewScrollPosition::None);
  }
  // The last row asks for the next page.
  if (table.numberOfRows(indexPath.section) <= indexPath.row + 1) {
    owner->eventNeedsMoreData(false, std::nullopt);
    Tracking::GASendEventWithCategory("PAYMENTS", "SEE_MORE");
  }
  return cell;
}

std::optional<double> MTPaymentHistoryViewController::heightForRow(ui::TableView&, ui::IndexPath) {
  // Fixed, because the cell places its lines at constant offsets and truncates long text instead
  // of growing.
  return MTPaymentHistoryTableViewCell::kHeight;
}
