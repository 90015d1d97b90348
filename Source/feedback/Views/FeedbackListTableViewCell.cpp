/*
 * Stacks the review block and the reply block in one table row and passes their taps on to the
 * list screen. create builds the blocks and pins their sides; setupWithDO then fills them for one
 * item, decides whether the reply is hidden and has the vertical constraints rebuilt to match.
 * Those constraints run from the top of the content view to its bottom, so they give the row its
 * height.
 */
#include "Source/feedback/Views/FeedbackListTableViewCell.h"

#include "Source/feedback/FeedbackList/FeedbackListItemDO.h"
#include "Source/uikit/UIColorMerchant.h"
#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/LayoutConstraint.h"

FeedbackListTableViewCell::FeedbackListTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}

std::shared_ptr<FeedbackListTableViewCell> FeedbackListTableViewCell::create() {
  auto cell = std::make_shared<FeedbackListTableViewCell>();
  cell->loadContent();
  return cell;
}

void FeedbackListTableViewCell::loadContent() {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto content = contentView();
  auto feedback = FeedbackListCellFeedbackSubview::create();
  auto reply = FeedbackListCellReplySubview::create();
  for (const std::shared_ptr<ui::View>& view : std::vector<std::shared_ptr<ui::View>>{feedback, reply}) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(view);
    // Only the sides are fixed here. The vertical chain depends on whether the reply is hidden,
    // which setupWithDO decides.
    content->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[view]|", 0, {}, {{"view", view}}));
  }
  feedbackView_ = feedback;
  replyView_ = reply;
}

double FeedbackListTableViewCell::bottomConstant() {
  // Looked up once and then kept; a value given earlier through setBottomConstant is used instead.
  if (!bottomConstant_) bottomConstant_ = ui::Application::shared().isPad() ? 16 : 8;
  return *bottomConstant_;
}

void FeedbackListTableViewCell::setupWithDO(const FeedbackListItemDO& item, bool expandedFeedack, bool expandedReply,
                                            ui::IndexPath indexPath,
                                            const std::shared_ptr<FeedbackListTableViewCellDelegate>& delegate) {
  setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  contentView()->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  identifier_ = item.identifier();
  delegate_ = delegate;
  indexPath_ = indexPath;
  // The blocks measure their texts at their final width: give them the row's width before
  // anything inside them is solved.
  layoutIfNeeded();
  const double width = contentView()->bounds().width();
  for (const std::shared_ptr<ui::View>& block : std::vector<std::shared_ptr<ui::View>>{feedbackView(), replyView()}) {
    if (block && block->frame().width() != width) {
      // A block not yet laid out gets a height of 1: in a row 320 wide, a block of 0 by 0 becomes
      // 320 by 1. A greater height is kept.
      block->setFrame(ui::Rect(0, block->frame().y(), width, std::max(block->frame().height(), 1.0)));
    }
  }
  auto self = sharedAs<FeedbackListTableViewCell>();
  if (auto feedback = feedbackView()) feedback->setupWithDO(item, expandedFeedack, self, false);
  if (auto reply = replyView()) {
    // Set both ways on each call, because a reused cell still carries the state of its last row.
    // It has to come before rebuildVerticalConstraints, which picks its layout by isHidden.
    reply->setHidden(!item.isReplied());
    if (item.isReplied()) reply->setupWithDO(item, expandedReply, self);
  }
  rebuildVerticalConstraints();
}

void FeedbackListTableViewCell::updateConstraints() {
  rebuildVerticalConstraints();
  ui::TableViewCell::updateConstraints();
}

void FeedbackListTableViewCell::rebuildVerticalConstraints() {
  auto content = contentView();
  auto feedback = feedbackView();
  auto reply = replyView();
  if (!feedback || !reply) return;
  // The old chain goes first; left in place, it would conflict with the new one as soon as the
  // reply appears or disappears.
  if (!verticalConstraints_.empty()) content->removeConstraints(verticalConstraints_);
  const std::map<std::string, double> metrics{{"bottomSpace", bottomConstant()}};
  if (reply->isHidden()) {
    verticalConstraints_ = ui::LayoutConstraint::constraintsWithVisualFormat("V:|-(0)-[view]-(bottomSpace)-|", 0, metrics,
                                                                             {{"view", feedback}});
  } else {
    // With a review of 120, a reply of 60 and a bottom space of 8 the row is 188 high; with the
    // reply hidden it is 128.
    verticalConstraints_ = ui::LayoutConstraint::constraintsWithVisualFormat(
        "V:|-(0)-[view1]-(0)-[view2]-(bottomSpace)-|", 0, metrics, {{"view1", feedback}, {"view2", reply}});
  }
  content->addConstraints(verticalConstraints_);
  content->layoutIfNeeded();
}

void FeedbackListTableViewCell::feedbackDidTapViewMore() {
  auto delegate = delegate_.lock();
  // The path is empty until the first setupWithDO, and a tap before that is dropped. Later taps
  // send the path given at the last setup.
  if (delegate && indexPath_) delegate->feedbackDidTapViewMoreAtIndexPath(*indexPath_);
}

void FeedbackListTableViewCell::feedbackDidTapViewLess() {
  auto delegate = delegate_.lock();
  if (delegate && indexPath_) delegate->feedbackDidTapViewLessAtIndexPath(*indexPath_);
}

void FeedbackListTableViewCell::replyDidTapViewMore() {
  auto delegate = delegate_.lock();
  if (delegate && indexPath_) delegate->replyDidTapViewMoreAtIndexPath(*indexPath_);
}

void FeedbackListTableViewCell::replyDidTapViewLess() {
  auto delegate = delegate_.lock();
  if (delegate && indexPath_) delegate->replyDidTapViewLessAtIndexPath(*indexPath_);
}

void FeedbackListTableViewCell::feedbackDidTapMoreActions(const std::shared_ptr<ui::View>& sender) {
  // Needs no path: the review is named by the identifier taken from the item.
  if (auto delegate = delegate_.lock()) delegate->feedbackDidTapMoreActionsWithIdentifier(identifier_, sender);
}
