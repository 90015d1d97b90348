/*
 * Puts a settings page on screen: a grouped table, a form controller that fills it and the model
 * the subclass supplies. Loading the view creates the table, viewDidLoad then wires the controller
 * to it and creates the model, and each appearance hands that model to the controller. Row actions
 * return through the delegate call, which rebuilds the form itself for "reloadForm" and passes
 * other names to performAction.
 */
#include "Source/account/Settings/KVSettingsBasicViewController.h"

#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Application.h"
#include "platform/ui/TableView.h"

void KVSettingsBasicViewController::setupBasicView() {
  const auto bounds = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(bounds);
  tableView_ = std::make_shared<ui::TableView>(bounds, ui::TableViewStyle::Grouped);
  tableView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  tableView_->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  root->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  root->addSubview(tableView_);
  setView(root);
}

void KVSettingsBasicViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  formController_ = ui::FormController::make();
  formController_->setTableView(tableView_);
  auto self = sharedAs<KVSettingsBasicViewController>();
  formController_->setDelegate(self);
  formController_->setViewController(self);
  // The model is stored here but reaches the form only in viewWillAppear, so a subclass may still
  // adjust settings() after this base call.
  setSettings(makeSettings());
}

void KVSettingsBasicViewController::viewWillAppear(bool animated) {
  KVViewController::viewWillAppear(animated);
  reloadForm();
  if (persistsOnDisappear() && tableView_) tableView_->reloadData();
}

void KVSettingsBasicViewController::viewWillDisappear(bool animated) {
  KVViewController::viewWillDisappear(animated);
  // Edits sit in the model until this point; a page that keeps persistsOnDisappear false has to
  // call persist another way, such as persistAndReloadFrom.
  if (persistsOnDisappear() && settings_) settings_->persist();
}

void KVSettingsBasicViewController::reloadForm() {
  if (formController_) formController_->setForm(settings_);
}

void KVSettingsBasicViewController::persistAndReloadFrom() {
  if (settings_) settings_->persist();
  reloadForm();
}

void KVSettingsBasicViewController::formControllerPerformAction(ui::FormController&, const std::string& action,
                                                                const ui::FormField&) {
  if (action == "reloadForm") {
    reloadForm();
    return;
  }
  performAction(action);
}
