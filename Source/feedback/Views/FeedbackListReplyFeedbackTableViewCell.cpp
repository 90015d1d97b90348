/*
 * Shows the review being answered at the top of the reply screen, inside a scroll view whose
 * height is capped. The scroll view is placed by constraints, while the review within it is placed
 * by frame and measured from the bottom of its message. setupWithDO fills the review between two
 * runs of updateHeightForMaxHeight, which does the sizing and can be run again when the width or
 * the cap changes.
 */
#include "Source/feedback/Views/FeedbackListReplyFeedbackTableViewCell.h"

#include <algorithm>

#include "Source/feedback/FeedbackList/FeedbackListItemDO.h"
#include "Source/feedback/Views/FeedbackListCellFeedbackSubview.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ScrollView.h"

FeedbackListReplyFeedbackTableViewCell::FeedbackListReplyFeedbackTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}

std::shared_ptr<FeedbackListReplyFeedbackTableViewCell> FeedbackListReplyFeedbackTableViewCell::create() {
  auto cell = std::make_shared<FeedbackListReplyFeedbackTableViewCell>();
  cell->loadContent();
  return cell;
}

void FeedbackListReplyFeedbackTableViewCell::loadContent() {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto scroll = std::make_shared<ui::ScrollView>();
  scroll->setTranslatesAutoresizingMaskIntoConstraints(false);
  scroll->setAccessibilityIdentifier("reply_review_scroll");
  contentView()->addSubview(scroll);
  // Unlike the scroll view, the review gets no constraints to its parent here;
  // updateHeightForMaxHeight sets its frame.
  auto feedback = FeedbackListCellFeedbackSubview::create();
  scroll->addSubview(feedback);
  // The rule below sets the same height; this one only follows it, so it never has to win.
  auto height = ui::LayoutConstraint::make(scroll, ui::LayoutAttribute::Height, ui::LayoutRelation::Equal, 0);
  height->setPriority(999);
  scroll->addConstraint(height);
  scrollView_ = scroll;
  feedbackView_ = feedback;
  scrollViewHeight_ = height;
}

void FeedbackListReplyFeedbackTableViewCell::setupWithDO(const FeedbackListItemDO& item, double maxHeight) {
  setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  contentView()->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  auto scroll = scrollView();
  auto feedback = feedbackView();
  if (!scroll || !feedback) return;
  scroll->setShowsVerticalScrollIndicator(true);
  scroll->setShowsHorizontalScrollIndicator(false);
  // The review is laid out at the row's width before it measures its message.
  updateHeightForMaxHeight(maxHeight);
  // Expanded is true, so the message is asked for unfolded and a long one is reached by scrolling.
  // No delegate is passed.
  feedback->setupWithDO(item, true, nullptr, true);
  // The first run measured the review before this item's text was in it, so the height is worked
  // out again.
  updateHeightForMaxHeight(maxHeight);
  layoutIfNeeded();
}

void FeedbackListReplyFeedbackTableViewCell::updateHeightForMaxHeight(double maxHeight) {
  auto content = contentView();
  auto scroll = scrollView();
  auto feedback = feedbackView();
  auto height = scrollViewHeight();
  if (!scroll || !feedback || !height) return;
  // The old rule carries the previous height and spacing and would conflict with the new one if it
  // stayed.
  if (!contentViewConstraints_.empty()) content->removeConstraints(contentViewConstraints_);
  const auto& application = ui::Application::shared();
  // The orientation is read on each call, so a run after a rotation picks up the new side spacing.
  // On other devices the spacing fields keep their values.
  if (application.isPad()) {
    const auto orientation = application.statusBarOrientation();
    const bool landscape = orientation == ui::InterfaceOrientation::LandscapeLeft ||
                           orientation == ui::InterfaceOrientation::LandscapeRight;
    vSpacing_ = 16;
    hSpacing_ = landscape ? 64 : 16;
  }
  const std::map<std::string, std::shared_ptr<ui::View>> views{{"scrollView", scroll}};
  // On a pad 1024 wide in landscape this gives 1024 - 2 * 64 = 896, and on one 768 wide in
  // portrait 768 - 2 * 16 = 736. The clamp at zero covers a row that has no width yet.
  const double width = std::max(0.0, content->frame().width() - 2 * hSpacing_);
  // The review is the scroll view's content, placed by frame at the row's width and as tall as
  // its message needs (its bottom is free on this screen).
  feedback->setFrame(ui::Rect(0, 0, width, std::max(feedback->frame().height(), 1.0)));
  // The message must wrap at the new width before its bottom edge is read below.
  feedback->layoutIfNeeded();
  double reviewHeight = 0;
  if (auto message = feedback->feedbackContentLabel()) {
    // The message's bounds are converted to the review's coordinates, so maxY is the distance from
    // the review's top. Without a message the height stays 0 and the scroll view closes up.
    reviewHeight = message->convertRectTo(message->bounds(), feedback.get()).maxY() + kBottomMargin;
  }
  feedback->setFrame(ui::Rect(0, 0, width, reviewHeight));
  feedback->layoutIfNeeded();
  scroll->setContentSize({width, reviewHeight});
  // The content keeps its full height while the visible part is capped: a review of 300 under a
  // cap of 200 shows 200 and scrolls the rest.
  height->setConstant(std::min(reviewHeight, maxHeight));

  const std::map<std::string, double> metrics{{"vSpacing", vSpacing_}, {"hSpacing", hSpacing_},
                                              {"height", height->constant()}};
  // Takes the height from the constraint just updated, so both height rules agree. The format
  // stops short of the row's bottom edge, so it does not determine the row's own height.
  contentViewConstraints_ =
      ui::LayoutConstraint::constraintsWithVisualFormat("V:|-(vSpacing)-[scrollView(height)]", 0, metrics, views);
  for (const auto& c :
       ui::LayoutConstraint::constraintsWithVisualFormat("H:|-(hSpacing)-[scrollView]-(hSpacing)-|", 0, metrics, views)) {
    contentViewConstraints_.push_back(c);
  }
  content->addConstraints(contentViewConstraints_);
  content->layoutIfNeeded();
}
