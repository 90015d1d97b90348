#pragma once

#include <memory>

#include "platform/ui/Form.h"
#include "platform/ui/FormController.h"
#include "platform/ui/ViewController.h"

namespace ui {

// A screen showing a form: a grouped table as large as the view with a form controller whose
// delegate is the screen. The form is read again each time the screen will appear. Subclasses
// answer the fields' actions in formControllerPerformAction.
class FormViewController : public ViewController, public FormControllerDelegate {
 public:
  explicit FormViewController(std::shared_ptr<Form> form = nullptr, TableViewStyle style = TableViewStyle::Grouped);

  std::shared_ptr<Form> form() const { return form_; }
  void setForm(std::shared_ptr<Form> form);
  std::shared_ptr<FormController> formController() const { return formController_; }
  std::shared_ptr<TableView> tableView() const { return table_; }
  // Reads the model's fields again and shows them.
  void reloadForm();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  std::shared_ptr<Form> form_;
  TableViewStyle style_;
  std::shared_ptr<FormController> formController_ = FormController::make();
  std::shared_ptr<TableView> table_;
};

}  // namespace ui
