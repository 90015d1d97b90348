/*
 * Shows the filter sections in a table and passes the merchant's actions to the presenter. The
 * only choice kept here is which section is open; titles, items and selection are read from the
 * presenter whenever the table asks. A section is collapsed by reporting zero rows for it, so the
 * open section must be changed before the table is reloaded. Choosing a value moves the open
 * section on first and then tells the presenter, whose updates come back through updateView.
 */
#include "Source/vouchers/Filter/FilterOptionsViewController.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIBarButtonItemRedemption.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/vouchers/Filter/FilterOptionsTableViewCell.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"

void FilterOptionsViewController::loadView() {
  MTModuleViewController::loadView();
  tableView_ = std::make_shared<ui::TableView>(view()->bounds());
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  // The cells are built in code, so the table is given a function that creates them rather than a
  // nib.
  tableView_->registerCell(FilterOptionsTableViewCell::kReuseIdentifier,
                           [](const std::string&) { return FilterOptionsTableViewCell::create(); });
  view()->addSubview(tableView_);
}

void FilterOptionsViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  setTitle(KVLocalizedString("voucher_search_filter"));
  auto self = sharedAs<FilterOptionsViewController>();
  // The table is fully wired before the presenter hears that the view is ready, so the reload that
  // may follow finds its data source, cells and headers in place.
  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
  tableView_->registerHeaderFooter(FilterOptionsSectionHeaderView::kReuseIdentifier,
                                   [] { return FilterOptionsSectionHeaderView::create(); });
  tableView_->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  view()->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());

  // The screen owns both buttons and they own their callbacks, so the callbacks hold the screen
  // weakly to avoid a cycle.
  std::weak_ptr<FilterOptionsViewController> weak = self;
  closeButton_ = UIBarButtonItemRedemption::imageBarButtonItem("ic_cancel", UIColorMerchant::MTDarkGrayColor(),
                                                               [weak](ui::BarButtonItem&) {
                                                                 if (auto screen = weak.lock()) screen->onClose();
                                                               });
  closeButton_->setAccessibilityLabel("filter_close");
  applyButton_ = ui::BarButtonItem::withTitle(KVLocalizedString("voucher_search_apply"), ui::BarButtonItemStyle::Plain,
                                              [weak](ui::BarButtonItem&) {
                                                if (auto screen = weak.lock()) screen->onApply();
                                              });
  applyButton_->setTintColor(UIColorMerchant::MTKolvaneGreenColor());
  applyButton_->setAccessibilityLabel("filter_apply");
  navigationItem()->setLeftBarButtonItem(closeButton_);
  navigationItem()->setRightBarButtonItem(applyButton_);

  // This comes last because the presenter may answer at once through updateView.
  if (auto presenter = this->presenter()) presenter->eventViewReady();
}

void FilterOptionsViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  tableView_->setFrame(view()->bounds());
}

void FilterOptionsViewController::updateView() {
  // The table does not exist until loadView has run, and an update before that has nothing to
  // reload.
  if (tableView_) tableView_->reloadData();
}

void FilterOptionsViewController::onClose() {
  if (auto presenter = this->presenter()) presenter->eventViewClose();
}

void FilterOptionsViewController::onApply() {
  if (auto presenter = this->presenter()) presenter->eventApplyFilter();
}

// Opening a section closes the one open before, and both are reloaded. With section 0 open, a tap
// on 2 reloads 2 and 0 and leaves 2 open; a second tap on 2 reloads 2 alone and leaves none open.
void FilterOptionsViewController::toggleExpandCollapseSection(long section) {
  std::vector<int> reload{static_cast<int>(section)};
  if (expandedSection_ == section) {
    expandedSection_.reset();
  } else {
    if (expandedSection_) reload.push_back(static_cast<int>(*expandedSection_));
    expandedSection_ = section;
  }
  // The open section is already changed here, because the reload asks numberOfRows, which reads
  // it.
  tableView_->beginUpdates();
  tableView_->reloadSections(reload, ui::RowAnimation::Fade);
  tableView_->endUpdates();
}

int FilterOptionsViewController::numberOfSections(ui::TableView&) {
  auto presenter = this->presenter();
  return presenter ? static_cast<int>(presenter->numberOfSections()) : 0;
}

int FilterOptionsViewController::numberOfRows(ui::TableView&, int section) {
  auto presenter = this->presenter();
  // An empty optional is unequal to any index, so with no section open all of them report zero
  // rows.
  if (!presenter || expandedSection_ != section) return 0;
  return static_cast<int>(presenter->numberOfItemsInSection(section));
}

std::shared_ptr<ui::TableViewCell> FilterOptionsViewController::cellForRow(ui::TableView& table, ui::IndexPath path) {
  auto cell = std::dynamic_pointer_cast<FilterOptionsTableViewCell>(
      table.dequeueReusableCell(FilterOptionsTableViewCell::kReuseIdentifier, path));
  auto presenter = this->presenter();
  if (!cell || !presenter) return cell;
  auto item = presenter->itemAtIndex(path.row, path.section);
  if (!item) return cell;
  // The last row is the count minus one: with 4 items, row 3 gets the full-width divider.
  cell->setup(*item, path.row == presenter->numberOfItemsInSection(path.section) - 1);
  return cell;
}

std::optional<double> FilterOptionsViewController::heightForRow(ui::TableView&, ui::IndexPath) { return 48; }

std::optional<double> FilterOptionsViewController::heightForHeader(ui::TableView&, int) {
  return FilterOptionsSectionHeaderView::kHeight;
}

std::shared_ptr<ui::View> FilterOptionsViewController::viewForHeader(ui::TableView& table, int section) {
  auto header = std::dynamic_pointer_cast<FilterOptionsSectionHeaderView>(
      table.dequeueReusableHeaderFooter(FilterOptionsSectionHeaderView::kReuseIdentifier));
  if (!header) return header;
  // Set on each request, since the table may hand back a reused header or a newly made one without
  // a delegate.
  header->delegate = sharedAs<FilterOptionsViewController>();
  auto presenter = this->presenter();
  auto sectionDO = presenter ? presenter->sectionAtIndex(section) : nullptr;
  if (!sectionDO) return header;
  header->setup(*sectionDO, section, expandedSection_ == section);
  return header;
}

void FilterOptionsViewController::didSelectRow(ui::TableView& table, ui::IndexPath path) {
  table.deselectRow(path, false);
  auto presenter = this->presenter();
  auto item = presenter ? presenter->itemAtIndex(path.row, path.section) : nullptr;
  if (!item) return;
  // The custom campaign row opens the picker even when it is already selected, so another campaign
  // can be picked. Its section stays open meanwhile.
  if (item->isCustomCampaignItem()) {
    presenter->eventShowDealListFilter();
    return;
  }
  // A tap on the current choice changes nothing, so the section stays open and the presenter is
  // not told.
  if (item->selected) return;
  // With 3 sections, a choice in section 0 opens section 1, and a choice in section 2 closes them
  // all.
  const long next = path.section + 1;
  if (next < presenter->numberOfSections()) {
    expandedSection_ = next;
  } else {
    expandedSection_.reset();
  }
  // Sent after the open section has moved, so a reload triggered by the update already draws the
  // new state.
  presenter->eventUpdateFilterForSelectedItemAtIndex(path.row, path.section);
}
