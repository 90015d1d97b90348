#pragma once

#include <memory>
#include <vector>

#include "platform/ui/TableViewCell.h"

class FeedbackListCellFeedbackSubview;
class FeedbackListItemDO;

namespace ui {
class LayoutConstraint;
class ScrollView;
}  // namespace ui

// The review on the reply screen, whole, scrolling inside its row when it is taller than the
// room left above the editor and the keyboard.
class FeedbackListReplyFeedbackTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_reply_feedbackCell";
  // Space under the message inside the review.
  static constexpr double kBottomMargin = 14;

  static std::shared_ptr<FeedbackListReplyFeedbackTableViewCell> create();
  FeedbackListReplyFeedbackTableViewCell();

  void setupWithDO(const FeedbackListItemDO& item, double maxHeight);
  void updateHeightForMaxHeight(double maxHeight);

  std::shared_ptr<FeedbackListCellFeedbackSubview> feedbackView() const { return feedbackView_.lock(); }
  std::shared_ptr<ui::ScrollView> scrollView() const { return scrollView_.lock(); }
  std::shared_ptr<ui::LayoutConstraint> scrollViewHeight() const { return scrollViewHeight_.lock(); }
  double vSpacing() const { return vSpacing_; }
  double hSpacing() const { return hSpacing_; }

 private:
  void loadContent();

  std::weak_ptr<FeedbackListCellFeedbackSubview> feedbackView_;
  std::weak_ptr<ui::ScrollView> scrollView_;
  std::weak_ptr<ui::LayoutConstraint> scrollViewHeight_;
  std::vector<std::shared_ptr<ui::LayoutConstraint>> contentViewConstraints_;
  double vSpacing_ = 0;
  double hSpacing_ = 0;
};
