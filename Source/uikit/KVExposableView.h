#pragma once

#include <memory>

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

// A view at the top of a scroll view that slides away while the content scrolls down and
// comes back when it scrolls up. Its owner calls updatePosition on each scroll step and
// updateFinalPosition when dragging or deceleration ends.
class KVExposableView : public ui::View {
 public:
  using ui::View::View;

  std::shared_ptr<ui::LayoutConstraint> exposableViewTopConstraint() const { return top_.lock(); }
  void setExposableViewTopConstraint(const std::shared_ptr<ui::LayoutConstraint>& c) { top_ = c; }
  std::shared_ptr<ui::ScrollView> controlScrollView() const { return scroll_.lock(); }
  void setControlScrollView(const std::shared_ptr<ui::ScrollView>& s) { scroll_ = s; }
  double lastContentOffset() const { return lastContentOffset_; }
  // 0 none yet, 1 content moving up (hiding), 2 content moving down (showing).
  int lastScrollDirection() const { return lastScrollDirection_; }

  void adjustInsetsForControlScrollView();
  void updatePosition();
  void updateFinalPosition();
  void animateSearchViewTopConstraintTo(int value);

 private:
  std::weak_ptr<ui::LayoutConstraint> top_;
  std::weak_ptr<ui::ScrollView> scroll_;
  double lastContentOffset_ = 0;
  int lastScrollDirection_ = 0;
};
