#pragma once

#include <memory>

#include "platform/ui/FormField.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace ui {

class FormController;

// The list of an option field's options: the chosen one carries a check mark; choosing a row
// sets the field's value (its index) through the form and goes back.
class FormOptionsViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  FormOptionsViewController(FormField field, std::shared_ptr<FormController> form);

  const FormField& field() const { return field_; }
  std::shared_ptr<FormController> formController() const { return form_.lock(); }
  std::shared_ptr<TableView> tableView() const { return table_; }
  // The option's index that the field holds now; none when unset or out of range.
  std::optional<int> selectedIndex() const;

  void viewDidLoad() override;
  int numberOfRows(TableView& t, int section) override;
  std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath p) override;
  void didSelectRow(TableView& t, IndexPath p) override;

 protected:
  // The row's look; subclasses restyle it.
  virtual void configureCell(TableViewCell& cell, int option, bool selected);
  // A row was chosen: the field takes the option (selectedIndex() still answers the earlier one
  // until then) and the screen goes back. Subclasses may ask something first.
  virtual void chooseOption(int option);
  // Back to the form.
  void goBack();

 private:
  FormField field_;
  std::weak_ptr<FormController> form_;
  std::shared_ptr<TableView> table_;
};

}  // namespace ui
