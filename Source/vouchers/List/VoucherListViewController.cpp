/*
 * Turns table, button and search field events into presenter calls, and draws what the presenter
 * reports back. loadView() creates the views, viewDidLoad() wires them and then tells the
 * presenter that the screen is ready; from there rows are pulled through the table callbacks,
 * while reloadContent(), showPagingIndicator() and showFilterSummary() push changes in.
 * showFilterSummary() is where the filter state lands: it sets the button tints, which view is
 * visible, the layout flag and the search term in effect. The search callbacks compare against
 * that term to decide whether a new query is needed.
 */
#include "Source/vouchers/List/VoucherListViewController.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/module/MTAbstractError.h"
#include "Source/uikit/UIBarButtonItemRedemption.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/vouchers/List/VoucherListTableViewCell.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"

void VoucherListViewController::loadView() {
  MTModuleViewController::loadView();
  auto root = view();
  root->setBackgroundColor(ui::Color::white());
  tableView_ = std::make_shared<ui::TableView>(root->bounds());
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->registerCell(VoucherListTableViewCell::kReuseIdentifier,
                           [](const std::string&) { return VoucherListTableViewCell::create(); });
  loadMoreIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  loadMoreIndicator_->setHidesWhenStopped(true);
  // The paging spinner sits in the table's footer, so it scrolls with the rows and appears below
  // the last one.
  auto footer = std::make_shared<ui::View>(ui::Rect{0, 0, root->bounds().width(), 44});
  footer->addSubview(loadMoreIndicator_);
  tableView_->setTableFooterView(footer);
  summaryView_ = VoucherListSummaryView::create();
  noDataView_ = VoucherListNoDataView::create();
  // Later subviews lie above earlier ones, so the summary bar and the no-results view cover the
  // table where they overlap it.
  root->addSubview(tableView_);
  root->addSubview(summaryView_);
  root->addSubview(noDataView_);
}

void VoucherListViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  auto self = sharedAs<VoucherListViewController>();
  tableView_->setDelegate(self);
  tableView_->setDataSource(self);
  tableView_->setEstimatedRowHeight(136);
  tableView_->setRowHeight(ui::TableView::kAutomaticDimension);

  // An existing control is reused, with its old targets dropped first so that one pull does not
  // call refreshData() twice.
  if (refreshControl_) {
    refreshControl_->removeTarget(nullptr, ui::ControlEvent::ValueChanged);
  } else {
    refreshControl_ = std::make_shared<ui::RefreshControl>();
    tableView_->addSubview(refreshControl_);
  }
  refreshControl_->addTarget(self, &VoucherListViewController::refreshData, ui::ControlEvent::ValueChanged);

  // The controller owns both buttons and they keep their handlers, so the handlers hold the
  // controller weakly to avoid a cycle.
  std::weak_ptr<VoucherListViewController> weak = self;
  filterButton_ = UIBarButtonItemRedemption::imageBarButtonItem("ic_filter", UIColorMerchant::MTDarkGrayColor(),
                                                                [weak](ui::BarButtonItem&) {
                                                                  if (auto screen = weak.lock()) screen->didTapFilterButton();
                                                                });
  searchButton_ = UIBarButtonItemRedemption::imageBarButtonItem("ic_search", UIColorMerchant::MTDarkGrayColor(),
                                                                [weak](ui::BarButtonItem&) {
                                                                  if (auto screen = weak.lock()) screen->didTapSearchButton();
                                                                });
  // Drawn in the item's tint, so that an active filter or search shows green.
  for (const auto& item : {filterButton_, searchButton_}) {
    if (auto image = item->image()) item->setImage(image->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
  }
  filterButton_->setAccessibilityLabel("voucher_list_filters");
  searchButton_->setAccessibilityLabel("voucher_list_search");
  navigationItem()->setRightBarButtonItems({filterButton_, searchButton_});

  // The bar and the no-results view start hidden and stay so until showFilterSummary() reveals
  // them.
  summaryView_->setHidden(true);
  summaryView_->delegate = self;
  noDataView_->setup();
  noDataView_->setHidden(true);
  noDataView_->delegate = self;

  // Comes last because the presenter may answer by calling the view methods, which need the
  // buttons, delegates and refresh control set up above.
  if (auto presenter = this->presenter()) presenter->eventViewReady();
}

void VoucherListViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  const ui::Rect b = view()->bounds();
  // With the summary in effect the table and the no-results view start below the bar: in a view
  // 600 high they get y = 56 and height 544. Without it they fill the view.
  const double top = summaryLayout_ ? VoucherListSummaryView::kHeight : 0;
  summaryView_->setFrame({0, 0, b.width(), VoucherListSummaryView::kHeight});
  tableView_->setFrame({0, top, b.width(), b.height() - top});
  noDataView_->setFrame({0, top, b.width(), b.height() - top});
  if (auto footer = tableView_->tableFooterView()) {
    loadMoreIndicator_->setFrame({(b.width() - 20) / 2, 12, 20, 20});
  }
  // A hidden overlay is not resized here.
  if (searchOverlay_ && !searchOverlay_->isHidden()) searchOverlay_->setFrame(b);
}

void VoucherListViewController::localize() {
  MTModuleViewController::localize();
  setTitle(KVLocalizedString("voucher_search_activity_title"));
  // Inside a container the parent gets the title as well. A navigation controller is left out,
  // because it takes its title from the screen it shows.
  if (auto parent = parentViewController(); parent && !std::dynamic_pointer_cast<ui::NavigationController>(parent)) {
    parent->setTitle(KVLocalizedString("voucher_search_activity_title"));
  }
}

// MARK: VoucherListViewProtocol

void VoucherListViewController::reloadContent(const std::string&, bool remoteData, bool changedData, bool pendingData) {
  // The key is ignored. With none of the three flags set the rows are taken as unchanged and the
  // table is not rebuilt.
  if (remoteData || changedData || pendingData) tableView_->reloadData();
}

void VoucherListViewController::showError(const MTAbstractError& error, const std::string&) { showError(error); }

// The qualified call goes straight to the base class; an unqualified one would come back to this
// override and recurse without end.
void VoucherListViewController::showError(const MTAbstractError& error) { MTModuleViewController::showError(error); }

void VoucherListViewController::showPagingIndicator(bool show, unsigned long page, const std::string&) {
  // The control exists from viewDidLoad() on; before that the call is dropped.
  if (!refreshControl_) return;
  if (show) {
    // During a pull to refresh the control already shows progress, so no second indicator is
    // started. Otherwise page 1 gets the full loading view and a later page, such as 2, the footer
    // spinner.
    if (refreshControl_->isRefreshing()) return;
    if (page == 1) {
      showLoadingView(true);
    } else {
      loadMoreIndicator_->startAnimating();
    }
    return;
  }
  // Hiding makes the same choice as showing, so pass the same page both times. A running pull to
  // refresh is ended first, whatever the page.
  if (refreshControl_->isRefreshing()) {
    refreshControl_->endRefreshing();
  } else if (page == 1) {
    showLoadingView(false);
  } else {
    loadMoreIndicator_->stopAnimating();
  }
}

void VoucherListViewController::showFilterSummary(bool show, const std::optional<VoucherListSummaryDO>& summary) {
  // A button turns green only if the summary is shown and its own flag is set; an absent flag
  // counts as false.
  const bool filterActive = show && summary && summary->filterActive.value_or(false);
  const bool searchActive = show && summary && summary->searchActive.value_or(false);
  if (filterButton_) {
    filterButton_->setTintColor(filterActive ? UIColorMerchant::MTKolvaneGreenColor() : UIColorMerchant::MTDarkGrayColor());
  }
  if (searchButton_) {
    searchButton_->setTintColor(searchActive ? UIColorMerchant::MTKolvaneGreenColor() : UIColorMerchant::MTDarkGrayColor());
  }
  // The bar draws its items when they are set: set them again so the new tints show.
  if (filterButton_ && searchButton_) navigationItem()->setRightBarButtonItems({filterButton_, searchButton_});
  summaryLayout_ = show;
  if (show && summary) {
    summaryView_->setup(*summary);
    summaryView_->setHidden(false);
    // A total of 0 hides the table and shows the no-results view in its place, while the bar stays
    // visible so the filter can still be cleared.
    const bool found = summary->totalValue >= 1;
    tableView_->setHidden(!found);
    noDataView_->setHidden(found);
    // Remembered as the code in effect: it fills the search field when that opens and is compared
    // with the next term entered.
    searchTerm_ = summary->searchCode;
  } else {
    summaryView_->setHidden(true);
    noDataView_->setHidden(true);
    searchTerm_ = std::nullopt;
    tableView_->setHidden(false);
  }
  // Back to the top, since the old scroll position belongs to the previous result.
  tableView_->setContentOffset({0, 0});
  // Needed for the changed summaryLayout_ to reach the frames in viewDidLayoutSubviews().
  view()->setNeedsLayout();
}

// MARK: Actions

void VoucherListViewController::refreshData() {
  if (auto presenter = this->presenter()) presenter->eventResetData(true, std::nullopt);
}

void VoucherListViewController::didTapFilterButton() {
  if (auto presenter = this->presenter()) presenter->eventShowFilterOptions();
}

void VoucherListViewController::didTapSearchButton() {
  auto navigation = navigationController();
  auto bar = navigation ? navigation->navigationBar() : nullptr;
  if (!bar) return;
  // Built on the first tap and reused afterwards. Its frame and color are refreshed on each tap,
  // as the bar may have changed since.
  if (!searchNavBar_) {
    searchNavBar_ = KVNavigationBarSearchView::create({0, 0, bar->bounds().width(), bar->bounds().height()});
    searchNavBar_->setDelegate(sharedAs<VoucherListViewController>());
    searchNavBar_->searchTextField()->setAccessibilityLabel("voucher_list_search_by_code");
  }
  searchNavBar_->setFrame({0, 0, bar->bounds().width(), bar->bounds().height()});
  // Opaque, so that the title and the bar's buttons do not show through the field.
  searchNavBar_->setBackgroundColor(bar->barTintColor().value_or(bar->backgroundColor().value_or(ui::Color::white(0.97, 1))));
  // Starts transparent so that the animation at the end can fade it in.
  searchNavBar_->setAlpha(0);
  bar->addSubview(searchNavBar_);
  navigationItem()->setHidesBackButton(true);
  bar->layoutIfNeeded();
  bar->bringSubviewToFront(searchNavBar_);
  // The field opens with the code in effect, or empty if there is none.
  searchNavBar_->searchTextField()->setText(searchTerm_.value_or(""));
  searchNavBar_->searchTextField()->becomeFirstResponder();
  showOverlay(true, std::nullopt);
  // The animation captures its own reference to the field, so it does not depend on the controller
  // being alive.
  auto search = searchNavBar_;
  ui::View::animate(kSearchFadeSeconds, [search] { search->setAlpha(1); });
}

void VoucherListViewController::showOverlay(bool show, const std::optional<std::string>& message) {
  // The overlay is created on first use, even if that use is to hide it.
  if (!searchOverlay_) {
    searchOverlay_ = KVSearchOverlayView::create(view()->bounds());
    searchOverlay_->setAlpha(0);
  }
  searchOverlay_->showOverlaySearch(show, message, view());
  if (show) view()->bringSubviewToFront(searchOverlay_);
}

void VoucherListViewController::closeSearch() {
  showOverlay(false, std::nullopt);
  if (!searchNavBar_) return;
  auto search = searchNavBar_;
  std::weak_ptr<VoucherListViewController> weak = sharedAs<VoucherListViewController>();
  // The field leaves the bar only after it has faded out. The completion keeps the field alive but
  // holds the controller weakly, so a screen closed during the fade is not kept for it.
  ui::View::animate(
      kSearchFadeSeconds, [search] { search->setAlpha(0); },
      [search, weak](bool) {
        search->removeFromSuperview();
        if (auto self = weak.lock()) self->navigationItem()->setHidesBackButton(false);
      });
}

// MARK: Table

int VoucherListViewController::numberOfSections(ui::TableView&) {
  auto presenter = this->presenter();
  // Without a presenter the table is simply empty.
  return presenter ? static_cast<int>(presenter->numberOfSectionsForContent(std::nullopt)) : 0;
}

int VoucherListViewController::numberOfRows(ui::TableView&, int section) {
  auto presenter = this->presenter();
  return presenter ? static_cast<int>(presenter->numberOfObjectsInSection(section, std::nullopt)) : 0;
}

std::shared_ptr<ui::TableViewCell> VoucherListViewController::cellForRow(ui::TableView& table, ui::IndexPath path) {
  auto cell = std::dynamic_pointer_cast<VoucherListTableViewCell>(
      table.dequeueReusableCell(VoucherListTableViewCell::kReuseIdentifier, path));
  auto presenter = this->presenter();
  // The cast gives null if the table hands back another cell type, and that null is returned as it
  // is.
  if (!cell || !presenter) return cell;
  auto object = presenter->objectAtIndex(path.row, path.section, std::nullopt);
  // The pointer form of any_cast yields null on a type mismatch instead of throwing, so an empty
  // or foreign object leaves the cell unfilled.
  if (auto* item = std::any_cast<std::shared_ptr<VoucherListItemDO>>(&object); item && *item) {
    cell->setupWithVoucher(**item);
  }
  const int lastSection = numberOfSections(table) - 1;
  // Building the last row of the last section asks for the next page: with two sections and 20
  // rows in the second, that is section 1, row 19. The request repeats whenever that row is built
  // again, so the presenter has to cope with repeats.
  if (path.section == lastSection && path.row == numberOfRows(table, path.section) - 1) {
    presenter->eventNeedsMoreData(false, std::nullopt);
  }
  return cell;
}

std::optional<double> VoucherListViewController::heightForRow(ui::TableView&, ui::IndexPath) {
  // Fixed, because the cell places its parts at fixed offsets made for this height.
  return VoucherListTableViewCell::kHeight;
}

void VoucherListViewController::didSelectRow(ui::TableView&, ui::IndexPath path) {
  auto presenter = this->presenter();
  if (!presenter) return;
  auto object = presenter->objectAtIndex(path.row, path.section, std::nullopt);
  if (auto* item = std::any_cast<std::shared_ptr<VoucherListItemDO>>(&object); item && *item) {
    presenter->eventShowVoucherDetail(**item);
  }
}

// MARK: Search field

std::optional<bool> VoucherListViewController::searchViewShouldChangeCharactersInRange(KVNavigationBarSearchView&,
                                                                                       ui::Range, const std::string&) {
  return true;
}

void VoucherListViewController::searchViewTextDidChange(KVNavigationBarSearchView&, const std::string&) {
  showOverlay(true, KVLocalizedString("redemption_history_tap_search_to_begin_voucher"));
}

void VoucherListViewController::searchViewTextDidBeginEditing(KVNavigationBarSearchView& search) {
  search.searchTextField()->setPlaceholder(KVLocalizedString("redemption_history_search_hint"));
  showOverlay(true, std::nullopt);
}

std::optional<bool> VoucherListViewController::searchViewShouldReturnSearchTerm(KVNavigationBarSearchView&,
                                                                                const std::string& term) {
  auto presenter = this->presenter();
  if (!presenter) return true;
  // An empty field is passed as no code, not as an empty string. Without a presenter the term is
  // accepted.
  return presenter->eventIsSearchCodeValid(term.empty() ? std::nullopt : std::optional<std::string>(term));
}

void VoucherListViewController::searchViewTextDidEndEditing(KVNavigationBarSearchView& search) {
  closeSearch();
  // A cancelled edit must not start a search; searchViewTextDidCancelEditing() handles that case.
  if (search.cancelled()) return;
  const auto term = search.searchTerm();
  // Entering the code already in effect sends nothing. searchTerm_ is not changed here but when
  // the presenter answers through showFilterSummary().
  if (term != searchTerm_) {
    if (auto presenter = this->presenter()) presenter->eventSearchCode(term);
  }
}

void VoucherListViewController::searchViewTextDidCancelEditing(KVNavigationBarSearchView&) {
  closeSearch();
  // Cancelling resets the search only if a code is in effect; otherwise the field just closes.
  if (searchTerm_) {
    if (auto presenter = this->presenter()) presenter->eventResetSearch();
  }
}

// Shares the path of the no-results view's clear action. The view passed along only satisfies the
// signature, as the callee does not use it.
void VoucherListViewController::onCloseSummary(VoucherListSummaryView&) { onClearFilters(*noDataView_); }

void VoucherListViewController::onClearFilters(VoucherListNoDataView&) {
  if (auto presenter = this->presenter()) presenter->eventResetAllFilters();
}
