/*
 * Builds the table when the view loads, ties it to the form controller, and gives that controller
 * the current form on load, before appearing, and when the form is replaced after loading.
 */
#include "platform/ui/FormViewController.h"

namespace ui {

FormViewController::FormViewController(std::shared_ptr<Form> form, TableViewStyle style)
    : form_(std::move(form)), style_(style) {}

void FormViewController::setForm(std::shared_ptr<Form> form) {
  form_ = std::move(form);
  // Until the view loads the form is only stored; viewDidLoad passes it on.
  if (isViewLoaded()) reloadForm();
}

void FormViewController::reloadForm() { formController_->setForm(form_); }

void FormViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  table_ = std::make_shared<TableView>(view()->bounds(), style_);
  table_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
  view()->addSubview(table_);
  formController_->setTableView(table_);
  formController_->setDelegate(std::dynamic_pointer_cast<FormViewController>(shared_from_this()));
  formController_->setForm(form_);
}

void FormViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  reloadForm();
}

}  // namespace ui
