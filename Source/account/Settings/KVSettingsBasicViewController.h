#pragma once

#include <memory>
#include <string>

#include "Source/account/Settings/KVSettingsProtocol.h"
#include "Source/shell/module/KVViewController.h"
#include "platform/ui/FormController.h"

namespace ui {
class TableView;
}

// The base of the settings pages: a grouped table rendered from the page's model by a form
// controller, whose delegate the screen is. Subclasses create the model and answer the
// fields' actions by name.
class KVSettingsBasicViewController : public KVViewController, public ui::FormControllerDelegate {
 public:
  std::shared_ptr<ui::TableView> tableView() const { return tableView_; }
  std::shared_ptr<KVSettingsProtocol> settings() const { return settings_; }
  std::shared_ptr<ui::FormController> formController() const { return formController_; }

  void setupBasicView();
  void reloadForm();
  void persistAndReloadFrom();

  void loadView() override { setupBasicView(); }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  bool prefersFloatingActionViewHidden() const override { return true; }

  // ui::FormControllerDelegate
  void formControllerPerformAction(ui::FormController& form, const std::string& action,
                                   const ui::FormField& field) override;

 protected:
  virtual std::shared_ptr<KVSettingsProtocol> makeSettings() = 0;
  // The main and About pages reload once more on appearing and persist on leaving.
  virtual bool persistsOnDisappear() const { return false; }
  virtual void performAction(const std::string& action) { (void)action; }
  void setSettings(std::shared_ptr<KVSettingsProtocol> settings) { settings_ = std::move(settings); }

 private:
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<KVSettingsProtocol> settings_;
  std::shared_ptr<ui::FormController> formController_;
};
