/*
 * Declares the view for a merchant's reply, which stands between the folding label and the owner:
 * it receives the label's taps as a CollapsableLabelDelegate and reports them through its own
 * delegate. Create it with create(), then call setupWithDO for each item to show.
 */
#pragma once

#include <memory>
#include <vector>

#include "Source/uikit/CollapsableLabel.h"
#include "platform/ui/View.h"

class FeedbackListItemDO;

namespace ui {
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace ui

class FeedbackListCellReplySubviewDelegate {
 public:
  virtual ~FeedbackListCellReplySubviewDelegate() = default;
  virtual void replyDidTapViewMore() = 0;
  virtual void replyDidTapViewLess() = 0;
};

// The merchant's reply under a review: its date line, its text folded to five lines, and a mark
// when it is private.
class FeedbackListCellReplySubview : public ui::View, public CollapsableLabelDelegate {
 public:
  static constexpr int kMaxVisibleLines = 5;

  static std::shared_ptr<FeedbackListCellReplySubview> create();

  // Can be called again for another item. The expanded flag is not stored, so the owner has to
  // remember it.
  void setupWithDO(const FeedbackListItemDO& item, bool expanded,
                   const std::shared_ptr<FeedbackListCellReplySubviewDelegate>& delegate);

  void didTapViewMore() override;
  void didTapViewLess() override;

  std::shared_ptr<ui::ImageView> replyImgView() const { return replyImgView_.lock(); }
  std::shared_ptr<ui::Label> replyTitleLabel() const { return replyTitleLabel_.lock(); }
  std::shared_ptr<CollapsableLabel> replyContentLabel() const { return replyContentLabel_.lock(); }
  std::shared_ptr<ui::Label> replyPrivateLabel() const { return replyPrivateLabel_.lock(); }
  const std::vector<std::shared_ptr<ui::LayoutConstraint>>& verticalConstraints() const { return verticalConstraints_; }

 private:
  void loadContent();

  // Weak because the view tree owns the children; loadContent adds each one as a subview before
  // storing it here.
  std::weak_ptr<ui::ImageView> replyImgView_;
  std::weak_ptr<ui::Label> replyTitleLabel_;
  std::weak_ptr<CollapsableLabel> replyContentLabel_;
  std::weak_ptr<ui::Label> replyPrivateLabel_;
  // The vertical rule now in force, kept so that the next set-up can remove exactly these
  // constraints.
  std::vector<std::shared_ptr<ui::LayoutConstraint>> verticalConstraints_;
  std::weak_ptr<FeedbackListCellReplySubviewDelegate> delegate_;
};
