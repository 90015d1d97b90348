/*
 * Shows the countries as a table and reports the one tapped. The constructor does the data work:
 * it copies the catalogue into rows_, sorts it and notes the current country, so the rows are
 * complete before the view loads and are not read again from the catalogue. The table then asks
 * for its cells by index into rows_, and a tap moves current_ and calls the block. install() has
 * to run before the presenter can offer this list.
 */
#include "Source/account/Login/MTLoginCountryListViewController.h"

#include <algorithm>

#include "Source/account/Login/MTLoginPresenter.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/Collator.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

MTLoginCountryListViewController::MTLoginCountryListViewController(std::function<void(const std::string&)> didSelect)
    : didSelect_(std::move(didSelect)) {
  for (const auto& country : KVCountry::findAll()) {
    // A country without an identifier is left out, since a tap on it would have nothing to report.
    // One without a title stays, with an empty name.
    if (!country->identifier()) continue;
    const auto title = country->title();
    rows_.push_back({*country->identifier(),
                     title ? KVLocalizationManager::sharedInstance().localizedStringForKey("country_" + *title) : ""});
  }
  std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
    // Names that compare equal fall back to the identifier, so their order does not depend on the
    // catalogue's. Two untitled countries "B" and "A", both with the name "", come out as "A",
    // "B".
    const int order = foundation::Collator::compareCaseDiacriticInsensitive(a.name, b.name);
    return order != 0 ? order < 0 : a.identifier < b.identifier;
  });
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto country = configuration ? configuration->appCountry() : nullptr;
  // Without a configuration, country or identifier current_ stays empty, and no row with a real
  // identifier is ticked.
  if (country && country->identifier()) current_ = *country->identifier();
}

void MTLoginCountryListViewController::install() {
  MTLoginPresenter::setCountrySelectorBuilder([](auto didSelect, auto present) {
    // The list reaches the caller through present, so the handle returned below is empty and holds
    // nothing alive.
    present(std::make_shared<MTLoginCountryListViewController>(std::move(didSelect)));
    return std::shared_ptr<void>();
  });
}

void MTLoginCountryListViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::white());
  tableView_ = std::make_shared<ui::TableView>(view()->bounds());
  tableView_->setAccessibilityIdentifier("country_list");
  tableView_->setTintColor(UIColorMerchant::MTKolvaneGreenColor());
  view()->addSubview(tableView_);
  auto self = sharedAs<MTLoginCountryListViewController>();
  tableView_->setDelegate(self);
  tableView_->setDataSource(self);
}

void MTLoginCountryListViewController::viewDidLayoutSubviews() {
  ui::ViewController::viewDidLayoutSubviews();
  // The frame was taken from the bounds at load time, so it has to follow each later layout.
  tableView_->setFrame(view()->bounds());
}

int MTLoginCountryListViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(rows_.size()); }

std::shared_ptr<ui::TableViewCell> MTLoginCountryListViewController::cellForRow(ui::TableView& table,
                                                                                ui::IndexPath indexPath) {
  auto cell = table.dequeueReusableCell("ruid_countryCell");
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "ruid_countryCell");
  // The range is checked before rows_ is indexed; a row outside it gets a cell that is not filled
  // in.
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(rows_.size())) return cell;
  const auto& row = rows_[static_cast<std::size_t>(indexPath.row)];
  cell->textLabel()->setText(row.name);
  // Both cases are written out because a reused cell may still carry the tick of the row it showed
  // before.
  cell->setAccessoryType(row.identifier == current_ ? ui::TableViewCellAccessoryType::Checkmark
                                                    : ui::TableViewCellAccessoryType::None);
  return cell;
}

void MTLoginCountryListViewController::didSelectRow(ui::TableView&, ui::IndexPath indexPath) {
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(rows_.size())) return;
  current_ = rows_[static_cast<std::size_t>(indexPath.row)].identifier;
  if (didSelect_) didSelect_(current_);
}
