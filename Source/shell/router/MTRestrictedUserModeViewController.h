#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/module/KVViewController.h"

namespace ui {
class Label;
class ScrollView;
}  // namespace ui

// What the tablet shows in place of the feature modules to a user who is not in administrator
// mode: a centred text that says why (staff mode, or an account that may only redeem), with the
// floating action button and all its options still there. Built in code. Each time it shows it
// asks for the merchant's waiting booking requests, as the dashboard does in administrator mode,
// so that the floating button's bookings badge counts this merchant's.
class MTRestrictedUserModeViewController : public KVViewController {
 public:
  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void fillData() override;

  bool prefersFloatingActionViewVisible() const override { return true; }
  bool prefersFloatingActionViewHidden() const override { return false; }
  std::optional<std::vector<std::string>> incompatibleFloatingActionButtonOptions() const override {
    return std::vector<std::string>{};
  }

  std::shared_ptr<ui::ScrollView> scrollView() const { return scrollView_; }
  std::shared_ptr<ui::Label> descriptionLabel() const { return descriptionLabel_; }

 private:
  void mt_setup();
  void mt_setupView();
  void mt_setupDescriptionLabel();
  static bool mt_canUserBeAdmin();
  void mt_requestPendingBookings();

  std::shared_ptr<ui::ScrollView> scrollView_;
  std::shared_ptr<ui::Label> descriptionLabel_;
};
