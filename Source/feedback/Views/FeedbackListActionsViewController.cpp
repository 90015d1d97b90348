/*
 * Builds the popover's two buttons in code and turns their taps into calls on the presenter.
 * initWithFeedback settles which buttons may show before any view exists; loadView then creates
 * the controls, viewDidLoad hides what is not allowed and picks the vertical chain to suit, and
 * viewWillAppear measures the result to size the popover. The controls belong to the view tree,
 * and the controller reaches them through weak references that are empty until loadView has run.
 */
#include "Source/feedback/Views/FeedbackListActionsViewController.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"

namespace {

}  // namespace

std::shared_ptr<FeedbackListActionsViewController> FeedbackListActionsViewController::initWithFeedback(
    const std::shared_ptr<FeedbackListItemDO>& item, const std::shared_ptr<FeedbackMoreActionsViewOutputProtocol>& presenter,
    const std::shared_ptr<ui::View>& sender) {
  auto controller = std::make_shared<FeedbackListActionsViewController>();
  controller->itemDO_ = item;
  controller->presenter_ = presenter;
  controller->senderView_ = sender;
  // A null item hides both buttons. A review that can be shared but not answered gives hideReply_
  // true and hideShare_ false, so share shows alone.
  controller->hideReply_ = !item || !item->canReply();
  controller->hideShare_ = !item || !item->canShare();
  return controller;
}

void FeedbackListActionsViewController::loadView() {
  KVViewController::loadView();
  auto root = view();
  root->setFrame(ui::Rect(0, 0, kWidth, 160));
  auto reply = std::make_shared<ui::Button>();
  auto share = std::make_shared<ui::Button>();
  auto divider = std::make_shared<ui::View>();
  for (const std::shared_ptr<ui::View>& subview : std::vector<std::shared_ptr<ui::View>>{reply, divider, share}) {
    subview->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(subview);
    // Only the sides are pinned here: 220 wide less 16 on each side leaves 188 for each view. The
    // vertical chain waits for viewDidLoad, because it depends on the hide flags.
    root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|-(16)-[view]-(16)-|", 0, {},
                                                                           {{"view", subview}}));
  }
  reply->setAccessibilityIdentifier("actions_reply");
  share->setAccessibilityIdentifier("actions_share");
  // The 1 is a starting value; customize sets the constant to the screen's hairline width through
  // the weak reference kept below.
  auto height = ui::LayoutConstraint::make(divider, ui::LayoutAttribute::Height, ui::LayoutRelation::Equal, 1);
  divider->addConstraint(height);
  replyButton_ = reply;
  shareButton_ = share;
  dividerLine_ = divider;
  dividerHeight_ = height;
  auto self = sharedAs<FeedbackListActionsViewController>();
  reply->addTarget(self, &FeedbackListActionsViewController::replyButtonTapped, ui::ControlEvent::TouchUpInside);
  share->addTarget(self, &FeedbackListActionsViewController::shareButtonTapped, ui::ControlEvent::TouchUpInside);
}

void FeedbackListActionsViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  auto reply = replyButton();
  auto share = shareButton();
  auto divider = dividerLine();
  reply->setHidden(hideReply_);
  share->setHidden(hideShare_);
  divider->setHidden(hideReply_ || hideShare_);
  auto root = view();
  const std::map<std::string, double> metrics{{"spacingV", kSpacingV}};
  if (hideReply_ || hideShare_) {
    // A hidden view still takes part in constraint layout, so the chain names one button only.
    // Including the hidden ones would leave their height and spacing as blank room in the popover.
    std::shared_ptr<ui::View> button = hideReply_ ? std::shared_ptr<ui::View>(share) : std::shared_ptr<ui::View>(reply);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|-(spacingV)-[buttonView]-(spacingV)-|", 0,
                                                                           metrics, {{"buttonView", button}}));
  } else {
    // The four gaps of 20 add up to 80 points, to which the two button heights and the hairline
    // are added.
    root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(
        "V:|-(spacingV)-[view1]-(spacingV)-[view2]-(spacingV)-[view3]-(spacingV)-|", 0, metrics,
        {{"view1", reply}, {"view2", divider}, {"view3", share}}));
  }
}

void FeedbackListActionsViewController::viewWillAppear(bool animated) {
  KVViewController::viewWillAppear(animated);
  // The current width goes in with a height of 0, so the height that comes back is what the
  // vertical chain needs. Only that height is used; the width stays the frame's own.
  const auto fitting = view()->systemLayoutSizeFittingSize({view()->frame().width(), 0});
  setPreferredContentSize({view()->frame().width(), fitting.height});
}

void FeedbackListActionsViewController::localize() {
  KVViewController::localize();
  if (auto reply = replyButton()) reply->setTitle(KVLocalizedString("feedback_reply"), ui::ControlState::Normal);
  if (auto share = shareButton()) share->setTitle(KVLocalizedString("dashboard_feedback_share"), ui::ControlState::Normal);
}

void FeedbackListActionsViewController::customize() {
  KVViewController::customize();
  view()->setBackgroundColor(ui::Color::white());
  for (const auto& button : {replyButton(), shareButton()}) {
    if (!button) continue;
    button->titleLabel()->setFont(UIFontRedemption1::MTRegularFontWithSize(18));
    button->setTitleColor(ui::Color::black(), ui::ControlState::Normal);
  }
  if (auto divider = dividerLine()) divider->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  if (auto height = dividerLineHeightConstraint()) height->setConstant(UIViewExtensions::onePixelScreenScaleBasedLineWidth());
}

void FeedbackListActionsViewController::replyButtonTapped() {
  auto presenter = presenter_.lock();
  // The presenter is held weakly, so a tap after it has gone does nothing.
  if (itemDO_ && presenter) presenter->eventShowReplyWithItemDO(itemDO_);
}

void FeedbackListActionsViewController::shareButtonTapped() {
  auto presenter = presenter_.lock();
  // Unlike reply, share also needs the sender view, which is passed on as the source view; without
  // one the tap is ignored.
  if (itemDO_ && senderView_ && presenter) presenter->eventShareWithItemDO(itemDO_, senderView_);
}
