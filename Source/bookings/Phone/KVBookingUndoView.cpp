/*
 * Builds the bar that offers to undo a reply and runs the stored callback when its button is
 * tapped. The factory makes the label, button and veil, and layoutSubviews places the first two
 * around the vertical middle. The label's line count is the state showNotKept and layout share: it
 * decides how tall the note is.
 */
#include "Source/bookings/Phone/KVBookingUndoView.h"

#include <cmath>

#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"

using C = UIColorMerchant;

KVBookingUndoView::KVBookingUndoView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<KVBookingUndoView> KVBookingUndoView::undoViewWithAction(std::function<void()> action) {
  auto view = std::make_shared<KVBookingUndoView>(ui::Rect{0, 0, 300, 120});
  view->setBackgroundColor(ui::Color::clear());
  view->undoLabel_ = MTBookingStyle::label({0, 0, 300, 24}, MTBookingStyle::light(16), ui::Color::white(),
                                           ui::TextAlignment::Center);
  view->undoLabel_->setText(KVLocalizedString("bookings_undo_message"));
  view->undoButton_ = ui::Button::create(ui::ButtonType::Custom);
  view->undoButton_->setTitle(KVLocalizedString("bookings_undo"));
  view->undoButton_->setTitleColor(ui::Color::white());
  view->undoButton_->titleLabel()->setFont(MTBookingStyle::semiBold(16));
  view->undoButton_->layer()->setBorderWidth(1.5);
  view->undoButton_->layer()->setBorderColor(ui::Color::white());
  view->undoButton_->layer()->setCornerRadius(4);
  view->undoButton_->setAccessibilityIdentifier("booking_undo");
  view->action_ = std::move(action);
  view->undoButton_->addTarget(view, &KVBookingUndoView::mt_undo, ui::ControlEvent::TouchUpInside);
  // A dark veil over the card's picture keeps the bar readable.
  auto veil = std::make_shared<ui::View>(view->bounds());
  veil->setBackgroundColor(ui::Color::rgba(0, 0, 0, 0.72));
  // The veil is not placed in layoutSubviews; this mask makes it follow the bar's size.
  veil->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  veil->setUserInteractionEnabled(false);
  // Added first so that it lies beneath the label and the button.
  view->addSubview(veil);
  view->addSubview(view->undoLabel_);
  view->addSubview(view->undoButton_);
  return view;
}

void KVBookingUndoView::showNotKept() {
  undoLabel_->setText(KVLocalizedString("bookings_reply_not_kept"));
  // layoutSubviews reads this count to choose the note's height, so the new layout pass is
  // requested after it is set.
  undoLabel_->setNumberOfLines(2);
  setNeedsLayout();
}

void KVBookingUndoView::layoutSubviews() {
  ui::View::layoutSubviews();
  const double width = bounds().width();
  const double middle = std::round(bounds().height() / 2);
  // A note of two lines grows upwards, above the button.
  const double lines = undoLabel_->numberOfLines() == 2 ? 2 : 1;
  // The note's bottom edge stays at middle - 20 for one line or two. In a bar 120 high, one line
  // spans 16 to 40 and the button starts at 52.
  undoLabel_->setFrame({10, middle - 20 - 24 * lines, width - 20, 24 * lines});
  undoButton_->setFrame({std::round(width / 2 - 60), middle - 8, 120, 44});
}

void KVBookingUndoView::mt_undo() {
  // An empty callback makes the tap do nothing.
  if (action_) action_();
}
