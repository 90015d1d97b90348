/*
 * Shows the presenter's countries in a table that fills the screen and keeps the checkmark of the
 * marked row. The mark is held in selectedIndexPath_: cellForRow draws from it, and a tap updates
 * both the path and the cells at hand. Row counts and items come from the presenter, and each tap
 * goes back to it. loadView must have made the table before viewDidLoad connects it.
 */
#include "Source/account/CountrySelector/MTCountrySelectorViewController.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UILabelStyle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"

void MTCountrySelectorViewController::registerStoryboard() {
  ui::Storyboard::registerScene(
      "MTCountrySelector", "MTCountrySelectorViewController",
      [] { return std::make_shared<MTCountrySelectorViewController>(); }, true);
}

MTCountrySelectorViewController::~MTCountrySelectorViewController() {
  // The table is handed out as a shared pointer and may outlive this screen, so it is detached
  // here. It is null when the view was never loaded.
  if (tableView_) {
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>());
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>());
  }
}

void MTCountrySelectorViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.size.width, screen.size.height));
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  setView(root);
  tableView_ = std::make_shared<ui::TableView>(root->bounds());
  tableView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  tableView_->registerCell(kCellReuseIdentifier, [](const std::string& identifier) {
    return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, identifier);
  });
  root->addSubview(tableView_);
}

void MTCountrySelectorViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::white());
  tableView_->setBackgroundColor(ui::Color::white());
  // The checkmark takes the table's tint.
  tableView_->setTintColor(UIColorMerchant::MTKolvaneGreenColor());
  auto self = sharedAs<MTCountrySelectorViewController>();
  tableView_->setDelegate(self);
  tableView_->setDataSource(self);
}

void MTCountrySelectorViewController::selectItemAtIndex(int index, int section) {
  // Only the path is stored. A cell made earlier keeps its look until cellForRow runs for its row
  // again, so the mark is best set before the table shows its rows.
  selectedIndexPath_ = ui::IndexPath{section, index};
}

int MTCountrySelectorViewController::numberOfSections(ui::TableView&) {
  auto owner = presenter();
  // Without a presenter the table is simply empty.
  return owner ? owner->numberOfSections() : 0;
}

int MTCountrySelectorViewController::numberOfRows(ui::TableView&, int section) {
  auto owner = presenter();
  return owner ? owner->numberOfItemsInSection(section) : 0;
}

std::shared_ptr<ui::TableViewCell> MTCountrySelectorViewController::cellForRow(ui::TableView& table,
                                                                               ui::IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(kCellReuseIdentifier, indexPath);
  auto owner = presenter();
  const auto item = owner ? owner->itemAtIndex(indexPath.row, indexPath.section) : std::nullopt;
  auto label = cell->textLabel();
  label->setText(item ? item->formattedName() : std::string());
  if (ui::Application::shared().isPad()) {
    UILabelStyle::applyMenuActiveOptionStyle(*label);
  } else {
    UILabelStyle::applyRegular15MediumGrayLeftAlign(*label);
  }
  cell->setBackgroundColor(ui::Color::white());
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // Set in both cases, because a reused cell may still carry the checkmark of the row it showed
  // before. With no path stored, the comparison is false for every row.
  cell->setAccessoryType(selectedIndexPath_ == indexPath ? ui::TableViewCellAccessoryType::Checkmark
                                                         : ui::TableViewCellAccessoryType::None);
  return cell;
}

void MTCountrySelectorViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto cell = table.cellForRow(indexPath);
  if (cell && cell->accessoryType() == ui::TableViewCellAccessoryType::Checkmark) {
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    selectedIndexPath_.reset();
  } else {
    if (cell) cell->setAccessoryType(ui::TableViewCellAccessoryType::Checkmark);
    // The old path is needed here, so it is overwritten only afterwards. With the mark on row 2
    // and a tap on row 5, row 5 gets its checkmark, row 2 loses it, and the path becomes row 5. A
    // second tap on row 5 takes the other branch and leaves no path.
    if (selectedIndexPath_ && *selectedIndexPath_ != indexPath) didDeselectRow(table, *selectedIndexPath_);
    selectedIndexPath_ = indexPath;
  }
  if (auto owner = presenter()) owner->eventItemSelected(owner->itemAtIndex(indexPath.row, indexPath.section));
}

void MTCountrySelectorViewController::didDeselectRow(ui::TableView& table, ui::IndexPath indexPath) {
  // Changes the cell alone and leaves selectedIndexPath_ to the caller. A row without a cell needs
  // nothing, as cellForRow draws it from the path later.
  if (auto cell = table.cellForRow(indexPath)) cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
}
