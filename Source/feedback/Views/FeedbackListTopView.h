#pragma once

#include <memory>
#include <vector>

#include "Source/feedback/FeedbackList/FeedbackListSegmentDO.h"
#include "platform/ui/View.h"

namespace ui {
class LayoutConstraint;
class SegmentedControl;
}  // namespace ui

// The band above the reviews with the segment control. The control is as wide as the band's
// superview less twice the side margin, but at least as wide as its segments need, and never
// wider than the superview less 10 pt.
class FeedbackListTopView : public ui::View {
 public:
  static std::shared_ptr<FeedbackListTopView> create();

  void setupWithSegments(const std::vector<FeedbackListSegmentDO>& segments, long selectedIndex);
  void updateConstraints() override;
  void layoutSubviews() override;

  // 16 on the phone; 100 on the tablet in portrait (or unknown), 200 in landscape.
  static double sideMargin();

  std::shared_ptr<ui::SegmentedControl> feedbackSegments() const { return feedbackSegments_.lock(); }
  std::shared_ptr<ui::LayoutConstraint> feedbackSegmentsWidthConstraint() const {
    return feedbackSegmentsWidthConstraint_.lock();
  }

 private:
  void loadContent();

  std::weak_ptr<ui::SegmentedControl> feedbackSegments_;
  std::weak_ptr<ui::LayoutConstraint> feedbackSegmentsWidthConstraint_;
  double sizedForWidth_ = -1;
};
