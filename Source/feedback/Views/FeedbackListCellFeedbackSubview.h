/*
 * Declares the view that shows a customer's review and the interface through which its taps leave
 * it. An owner gets the view from create(), then hands setupWithDO an item, the fold state and a
 * delegate. The child views and the delegate are held weakly and the constraints strongly, so a
 * rule can later be removed through the very objects that were added.
 */
#pragma once

#include <memory>
#include <vector>

#include "Source/uikit/CollapsableLabel.h"
#include "platform/ui/View.h"

class FeedbackListItemDO;
class FiveStarsView;

namespace ui {
class Button;
class Control;
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace ui

// An implementer must supply the three callbacks, as none has a default body.
class FeedbackListCellFeedbackSubviewDelegate {
 public:
  virtual ~FeedbackListCellFeedbackSubviewDelegate() = default;
  virtual void feedbackDidTapViewMore() = 0;
  virtual void feedbackDidTapViewLess() = 0;
  virtual void feedbackDidTapMoreActions(const std::shared_ptr<ui::View>& sender) = 0;
};

// The review block of a feedback row and of the reply screen: rating (stars or a thumb), name,
// date, more-actions button, option title and the message, folded to five lines in the list.
// Its vertical and horizontal rules are replaced as a whole on every set-up, from the parts shown.
class FeedbackListCellFeedbackSubview : public ui::View, public CollapsableLabelDelegate {
 public:
  static constexpr int kMaxVisibleLines = 5;

  static std::shared_ptr<FeedbackListCellFeedbackSubview> create();

  // The fold state is not among the fields, so the caller keeps it and passes it on each set-up.
  // The delegate may be null: the reply-screen row passes none, with expanded and inReplyScreen
  // both true.
  void setupWithDO(const FeedbackListItemDO& item, bool expanded,
                   const std::shared_ptr<FeedbackListCellFeedbackSubviewDelegate>& delegate, bool inReplyScreen);
  void moreActionsButtonTapped(ui::Control& sender);

  // CollapsableLabelDelegate
  void didTapViewMore() override;
  void didTapViewLess() override;

  // These accessors lock weak pointers and give null when the child is gone or was not loaded, so
  // test the result.
  std::shared_ptr<FiveStarsView> feedbackStarsView() const { return feedbackStarsView_.lock(); }
  std::shared_ptr<ui::ImageView> feedbackThumbView() const { return feedbackThumbView_.lock(); }
  std::shared_ptr<ui::Label> feedbackUserLabel() const { return feedbackUserLabel_.lock(); }
  std::shared_ptr<ui::Label> feedbackDateLabel() const { return feedbackDateLabel_.lock(); }
  std::shared_ptr<ui::Button> feedbackActionsButton() const { return feedbackActionsButton_.lock(); }
  std::shared_ptr<ui::Label> feedbackOptionTitleLabel() const { return feedbackOptionTitleLabel_.lock(); }
  std::shared_ptr<CollapsableLabel> feedbackContentLabel() const { return feedbackContentLabel_.lock(); }
  // A reference to the live list, whose contents change when the rule is rebuilt; copy it to
  // compare before and after.
  const std::vector<std::shared_ptr<ui::LayoutConstraint>>& verticalConstraints() const { return verticalConstraints_; }
  const std::vector<std::shared_ptr<ui::LayoutConstraint>>& horizontalConstraints() const {
    return horizontalConstraints_;
  }
  bool inReplyScreen() const { return inReplyScreen_; }
  const std::shared_ptr<ui::View>& contentView() const { return contentView_; }

 private:
  void loadContent();
  void applyVerticalRule();
  void applyHorizontalRule();

  std::weak_ptr<FiveStarsView> feedbackStarsView_;
  std::weak_ptr<ui::ImageView> feedbackThumbView_;
  std::weak_ptr<ui::Label> feedbackUserLabel_;
  std::weak_ptr<ui::Label> feedbackDateLabel_;
  std::weak_ptr<ui::Button> feedbackActionsButton_;
  std::weak_ptr<ui::Label> feedbackOptionTitleLabel_;
  std::weak_ptr<CollapsableLabel> feedbackContentLabel_;
  std::vector<std::shared_ptr<ui::LayoutConstraint>> verticalConstraints_;
  std::vector<std::shared_ptr<ui::LayoutConstraint>> horizontalConstraints_;
  // Weak, so the view does not keep its owner alive; the owner must be held elsewhere.
  std::weak_ptr<FeedbackListCellFeedbackSubviewDelegate> delegate_;
  bool inReplyScreen_ = false;
  std::shared_ptr<ui::View> contentView_;
};
