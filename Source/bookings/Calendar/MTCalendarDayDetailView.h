#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The day header of the calendar: the selected day's weekday and its confirmed bookings, with
// divider lines that depend on where it sits (right of the grid in portrait, under it in
// landscape).
class MTCalendarDayDetailView : public ui::View {
 public:
  MTCalendarDayDetailView();
  // Views take their subviews once shared: make them with create().
  static std::shared_ptr<MTCalendarDayDetailView> create();
  void setTransitionLayout();
  void setPortraitMode();
  void setLandscapeMode();
  void didSetPortraitMode();
  void didSetLandscapeMode();

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& subtitleLabel() const { return subtitleLabel_; }
  const std::shared_ptr<ui::View>& topDividerLine() const { return topDividerLine_; }
  const std::shared_ptr<ui::View>& rightDividerLine() const { return rightDividerLine_; }
  const std::shared_ptr<ui::View>& bottomDividerLine() const { return bottomDividerLine_; }
  const std::shared_ptr<ui::View>& leftDividerLine() const { return leftDividerLine_; }

 private:
  void setup();
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> subtitleLabel_;
  std::shared_ptr<ui::View> topDividerLine_;
  std::shared_ptr<ui::View> rightDividerLine_;
  std::shared_ptr<ui::View> bottomDividerLine_;
  std::shared_ptr<ui::View> leftDividerLine_;
};
