#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/redemption/Classic/KVFlashModalBaseViewController.h"

namespace ui {
class Label;
}

// The older flow's success screen: one message, then back to the redemption screen after 2.0 s
// or at the first tap.
class KVFlashModalViewController : public KVFlashModalBaseViewController {
 public:
  static constexpr const char* kUnwindSegue = "seg_unwindFlashRedemption";

  void loadView() override;
  void viewDidLayoutSubviews() override;
  void localize() override;
  void customize() override;
  bool prefersFloatingActionViewHidden() const override { return true; }

  const std::optional<std::string>& message() const { return message_; }
  void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
  const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }

  void dismissFlashController() override;
  // `tapped`: the merchant tapped (false when the timer fired).
  void unwindAction(bool tapped);

 private:
  void kv_popToRedemption();

  std::optional<std::string> message_;
  std::shared_ptr<ui::Label> messageLabel_;
  bool returned_ = false;
};
