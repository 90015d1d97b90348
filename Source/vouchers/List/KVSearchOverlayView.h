#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class Label;
}

// The veil over a screen while its search field is open, with an optional hint.
class KVSearchOverlayView : public ui::View {
 public:
  static std::shared_ptr<KVSearchOverlayView> create(const ui::Rect& frame);
  void showOverlaySearch(bool show, const std::optional<std::string>& message, const std::shared_ptr<ui::View>& inView);
  const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> messageLabel_;
};
