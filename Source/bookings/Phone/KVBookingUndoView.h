#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The bar laid over a card after a reply: a short note and the undo button.
class KVBookingUndoView : public ui::View {
 public:
  explicit KVBookingUndoView(const ui::Rect& frame);
  // A bar whose undo button runs `action` on touch-up-inside.
  static std::shared_ptr<KVBookingUndoView> undoViewWithAction(std::function<void()> action);

  const std::shared_ptr<ui::Button>& undoButton() const { return undoButton_; }
  const std::shared_ptr<ui::Label>& undoLabel() const { return undoLabel_; }
  // The reply could not be saved on this device (it is sent all the same): the bar says so.
  void showNotKept();
  void layoutSubviews() override;

 private:
  void mt_undo();
  std::shared_ptr<ui::Button> undoButton_;
  std::shared_ptr<ui::Label> undoLabel_;
  std::function<void()> action_;
};
