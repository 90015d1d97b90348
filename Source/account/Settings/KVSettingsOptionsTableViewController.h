#pragma once

#include "platform/ui/FormOptionsViewController.h"

// A settings field's options: bold 13 pt rows, the current one in green, on the settings grey.
class KVSettingsOptionsTableViewController : public ui::FormOptionsViewController {
 public:
  using ui::FormOptionsViewController::FormOptionsViewController;
  void viewDidLoad() override;

 protected:
  void configureCell(ui::TableViewCell& cell, int option, bool selected) override;
};

// The same for the tax option: choosing another option also tells the user what it changes.
class KVSettingsTaxesOptionsTableViewController : public KVSettingsOptionsTableViewController {
 public:
  using KVSettingsOptionsTableViewController::KVSettingsOptionsTableViewController;

 protected:
  void chooseOption(int option) override;
};
