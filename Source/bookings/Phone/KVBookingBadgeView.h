#pragma once

#include "platform/ui/View.h"

// The round counter badge of the dashboard's bookings card: a white ring that stays round at any
// size.
class KVBookingBadgeView : public ui::View {
 public:
  explicit KVBookingBadgeView(const ui::Rect& frame = {});
  void layoutSubviews() override;
};
