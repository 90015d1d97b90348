#pragma once

#include "platform/ui/BadgeView.h"

// The red count badge of the floating action button: its centre sits `margin` in from the
// superview's top-right corner.
class MTBadgeView : public ui::BadgeView {
 public:
  // minimumSize 20, padding 2, margin 6, regular 12 pt, MTRedColor: the button's and rows' badge.
  static std::shared_ptr<MTBadgeView> makeFloatingButtonBadge();

  double margin() const { return margin_; }
  void setMargin(double m) { margin_ = m; setNeedsLayout(); }

 protected:
  void layoutBadge() override;

 private:
  double margin_ = 0;
};
