#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class Label;
}

// Covers a screen while a search is typed or run: a white sheet with a message, or a dark veil
// without one. It fades in and out and, once added to its host, stays there (invisible when off).
class KVSearchOverlayView : public ui::View {
 public:
  static constexpr const char* kNibName = "KVSearchOverlayView";
  static constexpr double kFadeDuration = 0.38;

  // The content comes from the nib of the class's name (its first view).
  static std::shared_ptr<KVSearchOverlayView> create(const ui::Rect& frame);
  explicit KVSearchOverlayView(const ui::Rect& frame = {});

  void showOverlaySearch(bool show, const std::optional<std::string>& message, const std::shared_ptr<ui::View>& inView);
  // The content view takes the same rectangle.
  void setFrame(const ui::Rect& frame) override;
  const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
  const std::shared_ptr<ui::View>& contentView() const { return contentView_; }

 private:
  void loadContent();

  std::shared_ptr<ui::View> contentView_;
  std::shared_ptr<ui::Label> messageLabel_;
};
