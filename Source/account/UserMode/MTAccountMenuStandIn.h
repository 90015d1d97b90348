#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace ui {
class Button;
class Control;
}  // namespace ui

// The tablet's account menu until the account actions module registers its own: the
// administrator/staff switch (for a user who may be administrator) and log out. Registered
// under the account menu's storyboard name only when nothing else is.
class MTAccountMenuStandIn : public ui::ViewController {
 public:
  static void registerIfMissing();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  std::shared_ptr<ui::Button> modeButton() const { return modeButton_; }
  std::shared_ptr<ui::Button> logoutButton() const { return logoutButton_; }

 private:
  void modeAction(ui::Control& sender);
  void logoutAction(ui::Control& sender);

  std::shared_ptr<ui::Button> modeButton_;
  std::shared_ptr<ui::Button> logoutButton_;
};
