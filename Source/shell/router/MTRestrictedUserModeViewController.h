#pragma once

#include "Source/shell/module/KVViewController.h"

// What the tablet shows in place of the feature modules to a user who is not in administrator
// mode. The account subsystem may register its own screen under this class name.
class MTRestrictedUserModeViewController : public KVViewController {
 public:
  void viewDidLoad() override;
  // Redeeming is what such a user does: the floating action button stays.
  bool prefersFloatingActionViewVisible() const override { return true; }
};
