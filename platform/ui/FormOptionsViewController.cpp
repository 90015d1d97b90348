/*
 * Shows an option field's choices as a table and hands the picked index back to the form. The
 * field is a copy, so the list stays whole if the form reloads, while the form is held weakly and
 * its value read again for each row's checkmark. A tap runs chooseOption, which sets the value
 * through the form and then closes the screen.
 */
#include "platform/ui/FormOptionsViewController.h"

#include "platform/ui/FormController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace ui {

FormOptionsViewController::FormOptionsViewController(FormField field, std::shared_ptr<FormController> form)
    : field_(std::move(field)), form_(form) {
  setTitle(field_.title.value_or(""));
}

// None when the form is gone or the value is not an index into the options; with three options, a
// stored 3 gives none and no row is checked.
std::optional<int> FormOptionsViewController::selectedIndex() const {
  auto form = form_.lock();
  if (!form) return std::nullopt;
  const FormValue v = form->value(field_.key);
  const int* index = std::get_if<int>(&v);
  if (!index || *index < 0 || *index >= static_cast<int>(field_.options.size())) return std::nullopt;
  return *index;
}

void FormOptionsViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  table_ = std::make_shared<TableView>(view()->bounds(), TableViewStyle::Grouped);
  table_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
  table_->registerCell("FormOption", [](const std::string& id) {
    return std::make_shared<TableViewCell>(TableViewCellStyle::Default, id);
  });
  view()->addSubview(table_);
  auto self = std::dynamic_pointer_cast<FormOptionsViewController>(shared_from_this());
  table_->setDataSource(self);
  table_->setDelegate(self);
}

int FormOptionsViewController::numberOfRows(TableView&, int) { return static_cast<int>(field_.options.size()); }

std::shared_ptr<TableViewCell> FormOptionsViewController::cellForRow(TableView& t, IndexPath p) {
  auto cell = t.dequeueReusableCell("FormOption", p);
  configureCell(*cell, p.row, selectedIndex() == p.row);
  return cell;
}

void FormOptionsViewController::configureCell(TableViewCell& cell, int option, bool selected) {
  cell.textLabel()->setText(field_.options[static_cast<std::size_t>(option)]);
  cell.setAccessoryType(selected ? TableViewCellAccessoryType::Checkmark : TableViewCellAccessoryType::None);
}

void FormOptionsViewController::didSelectRow(TableView& t, IndexPath p) {
  t.deselectRow(p, true);
  if (p.row < 0 || p.row >= static_cast<int>(field_.options.size())) return;
  // Closing the screen may release the last other reference to it.
  auto keep = shared_from_this();
  chooseOption(p.row);
}

// The form's delegate and action run inside setValue, before the list closes. Without a form the
// list just closes.
void FormOptionsViewController::chooseOption(int option) {
  if (auto form = form_.lock()) form->setValue(field_.key, option);
  goBack();
}

void FormOptionsViewController::goBack() {
  if (auto nav = navigationController()) nav->popViewController(true);
  else dismiss(true);
}

}  // namespace ui
