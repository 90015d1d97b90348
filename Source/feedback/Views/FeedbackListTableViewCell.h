/*
 * Declares a list row made of a review block and a reply block, which hears their taps through
 * their delegate interfaces and forwards them through a delegate of its own.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/feedback/Views/FeedbackListCellFeedbackSubview.h"
#include "Source/feedback/Views/FeedbackListCellReplySubview.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

class FeedbackListItemDO;

// What a review row tells the list screen.
class FeedbackListTableViewCellDelegate {
 public:
  virtual ~FeedbackListTableViewCellDelegate() = default;
  // Names the review by its identifier, while the four calls below name a row by its path.
  virtual void feedbackDidTapMoreActionsWithIdentifier(const std::string& identifier,
                                                       const std::shared_ptr<ui::View>& sender) = 0;
  virtual void replyDidTapViewMoreAtIndexPath(ui::IndexPath path) = 0;
  virtual void replyDidTapViewLessAtIndexPath(ui::IndexPath path) = 0;
  virtual void feedbackDidTapViewMoreAtIndexPath(ui::IndexPath path) = 0;
  virtual void feedbackDidTapViewLessAtIndexPath(ui::IndexPath path) = 0;
};

// One review of the list, with the merchant's reply under it when there is one.
class FeedbackListTableViewCell : public ui::TableViewCell,
                                  public FeedbackListCellFeedbackSubviewDelegate,
                                  public FeedbackListCellReplySubviewDelegate {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_feedbackCell";

  static std::shared_ptr<FeedbackListTableViewCell> create();
  FeedbackListTableViewCell();

  // Has to be called each time a dequeued cell is used for a row: it replaces the item, the path,
  // the delegate and both expanded states together.
  void setupWithDO(const FeedbackListItemDO& item, bool expandedFeedack, bool expandedReply, ui::IndexPath indexPath,
                   const std::shared_ptr<FeedbackListTableViewCellDelegate>& delegate);
  void updateConstraints() override;

  // Subview events.
  void feedbackDidTapViewMore() override;
  void feedbackDidTapViewLess() override;
  void feedbackDidTapMoreActions(const std::shared_ptr<ui::View>& sender) override;
  void replyDidTapViewMore() override;
  void replyDidTapViewLess() override;

  // Null until create has built the blocks, as is replyView.
  std::shared_ptr<FeedbackListCellFeedbackSubview> feedbackView() const { return feedbackView_.lock(); }
  std::shared_ptr<FeedbackListCellReplySubview> replyView() const { return replyView_.lock(); }
  const std::vector<std::shared_ptr<ui::LayoutConstraint>>& verticalConstraints() const { return verticalConstraints_; }
  const std::string& identifier() const { return identifier_; }
  const std::optional<ui::IndexPath>& indexPath() const { return indexPath_; }
  // Space under the last block: 16 on the tablet, 8 otherwise.
  double bottomConstant();
  // Takes effect when the vertical constraints are next rebuilt; the call itself does not rebuild
  // them.
  void setBottomConstant(double constant) { bottomConstant_ = constant; }

 private:
  void loadContent();
  void rebuildVerticalConstraints();

  // The content view owns both blocks; the cell keeps weak pointers to reach them.
  std::weak_ptr<FeedbackListCellFeedbackSubview> feedbackView_;
  std::weak_ptr<FeedbackListCellReplySubview> replyView_;
  // The chain now in force, kept so that it can be removed before the next one is added.
  std::vector<std::shared_ptr<ui::LayoutConstraint>> verticalConstraints_;
  // Weak, so that a cell does not keep alive the screen whose table holds it.
  std::weak_ptr<FeedbackListTableViewCellDelegate> delegate_;
  std::string identifier_;
  // Empty until the first setupWithDO.
  std::optional<ui::IndexPath> indexPath_;
  // Empty until bottomConstant is first read or setBottomConstant gives a value.
  std::optional<double> bottomConstant_;
};
