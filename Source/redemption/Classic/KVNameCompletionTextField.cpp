/*
 * Turns search hits into a list of distinct customer names hanging below the text field, and turns
 * the picked name back into that customer's hits. setVoucherCompletions() derives completions_
 * from the hits and showCompletions() builds a fresh table for them, with the field as its data
 * source and delegate. didSelectRow() reports the matching hits and then drops both lists and the
 * table.
 */
#include "Source/redemption/Classic/KVNameCompletionTextField.h"

#include <algorithm>
#include <set>

#include "Source/redemption/Classic/KVNameCompletionTableViewCell.h"
#include "platform/ui/Label.h"

std::shared_ptr<KVNameCompletionTextField> KVNameCompletionTextField::create(const ui::Rect& frame) {
  auto field = std::make_shared<KVNameCompletionTextField>(frame);
  field->awakeFromNib();
  return field;
}

void KVNameCompletionTextField::awakeFromNib() {
  KVSecCodeTextField::awakeFromNib();
  // The list hangs below the field.
  setClipsToBounds(false);
  completionRowHeight_ = 50;
  // With a superview 400 high and a field of 44 the list may take 356. A field from create() has
  // no superview at this point, so the limit stays 0, and the list without height, until
  // setCompletionsMaxHeight() is called.
  if (auto parent = superview()) completionsMaxHeight_ = parent->bounds().height() - frame().height();
}

bool KVNameCompletionTextField::pointInside(ui::Point point) const {
  // The list lies below the field's own bounds, so its area has to be counted in for touches to
  // reach the rows.
  if (tableView_ && tableView_->frame().contains(point)) return true;
  return KVSecCodeTextField::pointInside(point);
}

void KVNameCompletionTextField::setCompletionDelegate(const std::shared_ptr<KVNameCompletionTextFieldDelegate>& delegate) {
  completionDelegate_ = delegate;
  setDelegate(delegate);
}

void KVNameCompletionTextField::setVoucherCompletions(std::optional<std::vector<KVVoucherSearchHit>> vouchers) {
  voucherCompletions_ = std::move(vouchers);
  if (!voucherCompletions_ || voucherCompletions_->empty()) {
    // An empty list, unlike no list, still gets a table, one with no rows and no height.
    completions_ = std::vector<KVNamePair>{};
  } else {
    std::vector<KVNamePair> pairs;
    for (const auto& voucher : *voucherCompletions_) {
      auto pair = KVNamePair::namePairWithFirst(voucher.firstName, voucher.lastName, voucher.hashName);
      // A customer with several vouchers gets one row as long as the pairs compare equal. The hits
      // themselves stay complete in voucherCompletions_ for the selection.
      if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(std::move(pair));
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const KVNamePair& a, const KVNamePair& b) { return a.oneLineName() < b.oneLineName(); });
    completions_ = std::move(pairs);
  }
  showCompletions();
}

void KVNameCompletionTextField::showCompletions() {
  // The old table is taken out of the view and replaced each time, since its frame depends on the
  // number of rows. Without completions this sets tableView_ to null.
  tableView_ = tableViewForCompletions();
  if (tableView_) tableView_->reloadData();
}

std::shared_ptr<ui::TableView> KVNameCompletionTextField::tableViewForCompletions() {
  if (tableView_) tableView_->removeFromSuperview();
  if (!completions_) return nullptr;
  auto table = std::make_shared<ui::TableView>(frameForTableViewWithRows(completions_->size()));
  table->setAccessibilityIdentifier("redemption_name_completions");
  table->registerCell(kCellIdentifier, [](const std::string&) { return std::make_shared<KVNameCompletionTableViewCell>(kCellIdentifier); });
  table->setRowHeight(completionRowHeight_);
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table->setBackgroundColor(ui::Color::white());
  table->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(sharedAs<KVNameCompletionTextField>()));
  table->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(sharedAs<KVNameCompletionTextField>()));
  addSubview(table);
  return table;
}

ui::Rect KVNameCompletionTextField::boundsForTableViewWithRows(std::size_t rows) const {
  // Three rows of 50 take 150; ten would take 500 but stop at a limit of 356, and the rest is
  // reached by scrolling. A negative limit, from a field taller than its superview, ends as 0.
  const double height = std::min(completionsMaxHeight_, static_cast<double>(rows) * completionRowHeight_);
  return {0, 0, bounds().width(), std::max(0.0, height)};
}

ui::Rect KVNameCompletionTextField::frameForTableViewWithRows(std::size_t rows) const {
  const ui::Rect rect = boundsForTableViewWithRows(rows);
  // The table is a subview of the field, so moving it down by the field's height puts it right
  // below.
  return {rect.x(), rect.y() + frame().height(), rect.width(), rect.height()};
}

int KVNameCompletionTextField::numberOfRows(ui::TableView&, int) {
  return completions_ ? static_cast<int>(completions_->size()) : 0;
}

std::shared_ptr<ui::TableViewCell> KVNameCompletionTextField::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<KVNameCompletionTableViewCell>(table.dequeueReusableCell(kCellIdentifier, indexPath));
  if (!cell) cell = std::make_shared<KVNameCompletionTableViewCell>(kCellIdentifier);
  if (completions_ && indexPath.row >= 0 && indexPath.row < static_cast<int>(completions_->size())) {
    cell->nameLabel()->setText((*completions_)[static_cast<std::size_t>(indexPath.row)].oneLineName());
  }
  return cell;
}

void KVNameCompletionTextField::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  table.deselectRow(indexPath, true);
  if (!completions_ || indexPath.row < 0 || indexPath.row >= static_cast<int>(completions_->size())) return;
  // A copy, because completions_ is reset below and the delegate may replace it during its call.
  const KVNamePair pair = (*completions_)[static_cast<std::size_t>(indexPath.row)];
  setText(pair.oneLineName());
  std::vector<KVVoucherSearchHit> chosen;
  for (const auto& voucher : voucherCompletions_.value_or(std::vector<KVVoucherSearchHit>{})) {
    // The hash name tells two customers of the same name apart.
    const bool same = pair.hashName ? voucher.hashName == pair.hashName
                                    : voucher.firstName == pair.firstName && voucher.lastName == pair.lastName;
    if (same) chosen.push_back(voucher);
  }
  // The delegate is told while the table is still in place, with the field's text already set.
  // Completions it sets during this call are cleared right after.
  if (auto delegate = completionDelegate_.lock()) delegate->textFieldSelectedVouchers(*this, chosen);
  voucherCompletions_.reset();
  completions_.reset();
  if (tableView_) {
    tableView_->removeFromSuperview();
    // This may release the last pointer to the table, so the table parameter must not be used
    // after it.
    tableView_.reset();
  }
}
