/*
 * Declares the controller that offers reply and share for one review and hands the choice to its
 * output protocol. Instances come from initWithFeedback, which stores the item, the output and the
 * hide flags that the view callbacks read later; an instance made without it has no item, so its
 * taps do nothing.
 */
#pragma once

#include <memory>

#include "Source/feedback/FeedbackList/FeedbackListProtocols.h"
#include "Source/shell/module/KVViewController.h"

namespace ui {
class Button;
class LayoutConstraint;
}  // namespace ui

// The tablet's popover behind a review's more-actions button: reply and share, each shown only
// when the review allows it, with a hairline between them when both show.
class FeedbackListActionsViewController : public KVViewController {
 public:
  static constexpr double kSpacingV = 20;
  static constexpr double kWidth = 220;

  static std::shared_ptr<FeedbackListActionsViewController> initWithFeedback(
      const std::shared_ptr<FeedbackListItemDO>& item,
      const std::shared_ptr<FeedbackMoreActionsViewOutputProtocol>& presenter, const std::shared_ptr<ui::View>& sender);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void localize() override;
  void customize() override;
  bool prefersFloatingActionViewHidden() const override { return true; }

  void replyButtonTapped();
  void shareButtonTapped();

  // This and the next three getters answer null before loadView has run, and again once nothing
  // else holds the object.
  std::shared_ptr<ui::Button> replyButton() const { return replyButton_.lock(); }
  std::shared_ptr<ui::Button> shareButton() const { return shareButton_.lock(); }
  std::shared_ptr<ui::View> dividerLine() const { return dividerLine_.lock(); }
  std::shared_ptr<ui::LayoutConstraint> dividerLineHeightConstraint() const { return dividerHeight_.lock(); }
  const std::shared_ptr<FeedbackListItemDO>& itemDO() const { return itemDO_; }
  bool hideReply() const { return hideReply_; }
  bool hideShare() const { return hideShare_; }
  const std::shared_ptr<ui::View>& senderView() const { return senderView_; }

 private:
  std::weak_ptr<ui::Button> replyButton_;
  std::weak_ptr<ui::Button> shareButton_;
  std::weak_ptr<ui::View> dividerLine_;
  std::weak_ptr<ui::LayoutConstraint> dividerHeight_;
  // Weak because FeedbackListPresenter holds this controller strongly; a strong pointer back would
  // keep both alive for good.
  std::weak_ptr<FeedbackMoreActionsViewOutputProtocol> presenter_;
  std::shared_ptr<FeedbackListItemDO> itemDO_;
  // Both flags are worked out once, in initWithFeedback; a later change to the item does not alter
  // them.
  bool hideReply_ = false;
  bool hideShare_ = false;
  std::shared_ptr<ui::View> senderView_;
};
