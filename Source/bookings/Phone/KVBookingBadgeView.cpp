/*
 * Draws a white border and sets the corner radius to half the height again at each layout, so
 * resizing keeps it round.
 */
#include "Source/bookings/Phone/KVBookingBadgeView.h"

KVBookingBadgeView::KVBookingBadgeView(const ui::Rect& frame) : ui::View(frame) {
  layer()->setBorderWidth(2.0);
  layer()->setBorderColor(ui::Color::white());
  layer()->setCornerRadius(frame.height() / 2);
  setClipsToBounds(true);
}

void KVBookingBadgeView::layoutSubviews() {
  ui::View::layoutSubviews();
  layer()->setCornerRadius(frame().height() / 2);
}
