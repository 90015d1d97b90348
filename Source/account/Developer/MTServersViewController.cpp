/*
 * Shows the presenter's servers in a plain table that is itself the screen's root view. loadView
 * creates the table, and viewDidLoad registers its cells and connects it to this object. Row
 * counts and contents then come from the presenter, and a tap goes back to it, which ends in
 * dismissDeveloperPages. Without a presenter the table has no rows.
 */
#include "Source/account/Developer/MTServersViewController.h"

#include "Source/account/Developer/MTServersPresenter.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {
// Registration and dequeuing share this identifier; they must agree for cellForRow to get a cell.
constexpr const char* kCellIdentifier = "UITableViewCell";
}

void MTServersViewController::loadView() {
  const auto bounds = ui::Application::shared().screenBounds();
  tableView_ = std::make_shared<ui::TableView>(bounds, ui::TableViewStyle::Plain);
  tableView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  setView(tableView_);
}

void MTServersViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  tableView_->registerCell(kCellIdentifier, [](const std::string& identifier) {
    return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, identifier);
  });
  auto self = sharedAs<MTServersViewController>();
  tableView_->setDelegate(self);
  tableView_->setDataSource(self);
  setTitle(KVLocalizationManager::sharedInstance().localizedStringForKey("Servers", "no need for localization"));
}

int MTServersViewController::numberOfSections(ui::TableView&) { return presenter_ ? presenter_->numberOfSections() : 0; }

int MTServersViewController::numberOfRows(ui::TableView&, int section) {
  return presenter_ ? presenter_->numberOfItemsInSection(section) : 0;
}

std::shared_ptr<ui::TableViewCell> MTServersViewController::cellForRow(ui::TableView& t, ui::IndexPath p) {
  auto cell = t.dequeueReusableCell(kCellIdentifier, p);
  auto server = presenter_ ? presenter_->itemAtIndex(p.row, p.section) : nullptr;
  // With no server at this index the cell is returned as dequeued, without setting its text or
  // accessory.
  if (!cell || !server) return cell;
  cell->textLabel()->setText(server->url());
  // Both cases are set explicitly because a reused cell keeps its old accessory, and a stale check
  // mark could otherwise turn up on another row.
  cell->setAccessoryType(presenter_->isOverridenServer(*server) ? ui::TableViewCellAccessoryType::Checkmark
                                                                : ui::TableViewCellAccessoryType::None);
  return cell;
}

void MTServersViewController::didSelectRow(ui::TableView& t, ui::IndexPath p) {
  // A tap on a row for which the table has no cell is ignored, and the pages stay open.
  if (!t.cellForRow(p) || !presenter_) return;
  presenter_->eventItemSelected(presenter_->itemAtIndex(p.row, p.section));
}

void MTServersViewController::dismissDeveloperPages() {
  // Dismissing the navigation controller closes the whole stack, not just this list. The list
  // itself is the fallback when it is shown outside one.
  std::shared_ptr<ui::ViewController> shown = navigationController();
  if (!shown) shown = sharedAs<ui::ViewController>();
  if (shown->presentingViewController()) shown->dismiss(false);
}
