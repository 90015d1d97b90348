/*
 * Builds and fills the view that shows one review, both in the list and on the reply screen.
 * create makes the controls once, together with the constraints that stay the same; setupWithDO
 * can then run again for another review, setting texts, colours and hidden states first and
 * rebuilding the vertical and horizontal chains from those states afterwards. Each chain is kept
 * in a member so that the next pass can remove it. Taps on the actions button and the collapsable
 * text are passed to a weakly held delegate.
 */
#include "Source/feedback/Views/FeedbackListCellFeedbackSubview.h"

#include "Source/feedback/FeedbackList/FeedbackListItemDO.h"
#include "Source/feedback/Views/FiveStarsView.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"

namespace {

using Views = std::map<std::string, std::shared_ptr<ui::View>>;

// The metrics map is left empty, so a format passed here must carry its distances as plain
// numbers.
std::vector<std::shared_ptr<ui::LayoutConstraint>> feedbackConstraints(const std::string& format, unsigned options,
                                                          const Views& views) {
  return ui::LayoutConstraint::constraintsWithVisualFormat(format, options, {}, views);
}

template <class V>
std::shared_ptr<V> pinned(const std::shared_ptr<ui::View>& parent, std::shared_ptr<V> view) {
  // Without this the autoresizing mask would be turned into constraints of its own, which would
  // clash with the ones added later.
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent->addSubview(view);
  return view;
}

}  // namespace

std::shared_ptr<FeedbackListCellFeedbackSubview> FeedbackListCellFeedbackSubview::create() {
  auto view = std::make_shared<FeedbackListCellFeedbackSubview>();
  // Loading is a separate step because it hands out a shared pointer to this view as the button's
  // target, which is not possible inside the constructor.
  view->loadContent();
  return view;
}

void FeedbackListCellFeedbackSubview::loadContent() {
  contentView_ = std::make_shared<ui::View>();
  contentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(contentView_);
  addConstraints(feedbackConstraints("H:|[view]|", ui::LayoutFormat::AlignAllCenterX, {{"view", contentView_}}));
  addConstraints(feedbackConstraints("V:|[view]|", ui::LayoutFormat::AlignAllCenterY, {{"view", contentView_}}));

  // The outlets; the two rules below place the rest.
  auto stars = pinned(contentView_, FiveStarsView::create());
  auto thumb = pinned(contentView_, std::make_shared<ui::ImageView>());
  auto user = pinned(contentView_, std::make_shared<ui::Label>());
  auto date = pinned(contentView_, std::make_shared<ui::Label>());
  auto actions = pinned(contentView_, std::make_shared<ui::Button>());
  auto option = pinned(contentView_, std::make_shared<ui::Label>());
  auto content = pinned(contentView_, std::make_shared<CollapsableLabel>());
  feedbackStarsView_ = stars;
  feedbackThumbView_ = thumb;
  feedbackUserLabel_ = user;
  feedbackDateLabel_ = date;
  feedbackActionsButton_ = actions;
  feedbackOptionTitleLabel_ = option;
  feedbackContentLabel_ = content;

  // These fixed sizes sit on the controls themselves, so they stay in force when the two rules
  // swap their chains on the content view.
  stars->addConstraints(feedbackConstraints("H:[stars(80)]", 0, {{"stars", stars}}));
  stars->addConstraints(feedbackConstraints("V:[stars(16)]", 0, {{"stars", stars}}));
  thumb->addConstraints(feedbackConstraints("H:[thumb(22)]", 0, {{"thumb", thumb}}));
  thumb->addConstraints(feedbackConstraints("V:[thumb(22)]", 0, {{"thumb", thumb}}));
  actions->addConstraints(feedbackConstraints("H:[actions(44)]", 0, {{"actions", actions}}));
  actions->addConstraints(feedbackConstraints("V:[actions(44)]", 0, {{"actions", actions}}));
  // The option title and the text keep their side margins for every review. The user, date and
  // actions button get no horizontal place here, because that depends on which of them show.
  contentView_->addConstraints(feedbackConstraints("H:|-(24)-[option]-(24)-|", 0, {{"option", option}}));
  contentView_->addConstraints(feedbackConstraints("H:|-(24)-[content]-(24)-|", 0, {{"content", content}}));
  // Zero lifts the line limit, so a long option title wraps instead of being cut.
  option->setNumberOfLines(0);
  user->setAccessibilityIdentifier("feedback_user");
  date->setAccessibilityIdentifier("feedback_date");
  content->setAccessibilityIdentifier("feedback_message");
  actions->setAccessibilityIdentifier("feedback_more_actions");
  actions->setAccessibilityLabel(KVLocalizedString("accessibility_more_actions"));
  // Template rendering makes the icon take the tint colour that setupWithDO sets, whatever colours
  // the picture has.
  actions->setImage(ui::Image::named("ic_more_actions")
                        ? ui::Image::named("ic_more_actions")->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate)
                        : nullptr);
  actions->addTarget(sharedAs<FeedbackListCellFeedbackSubview>(), &FeedbackListCellFeedbackSubview::moreActionsButtonTapped,
                     ui::ControlEvent::TouchUpInside);
}

void FeedbackListCellFeedbackSubview::setupWithDO(const FeedbackListItemDO& item, bool expanded,
                                                  const std::shared_ptr<FeedbackListCellFeedbackSubviewDelegate>& delegate,
                                                  bool inReplyScreen) {
  auto stars = feedbackStarsView();
  auto thumb = feedbackThumbView();
  auto user = feedbackUserLabel();
  auto date = feedbackDateLabel();
  auto actions = feedbackActionsButton();
  auto option = feedbackOptionTitleLabel();
  auto content = feedbackContentLabel();
  // The two rules use these outlets without checking them. Leaving before anything is changed also
  // keeps the earlier content and delegate as they were.
  if (!stars || !thumb || !user || !date || !actions || !option || !content) return;
  delegate_ = delegate;
  inReplyScreen_ = inReplyScreen;
  contentView_->setFrame(bounds());

  actions->setTintColor(UIColorMerchant::MTDarkGrayColor());
  for (const auto& label : {user, date}) {
    label->setFont(UIFontRedemption1::MTRegularFontWithSize(14));
    label->setTextColor(UIColorMerchant::MTDarkGrayColor());
  }
  content->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  content->setTextColor(UIColorMerchant::MTDarkGrayColor());
  option->setFont(UIFontRedemption1::MTRegularFontWithSize(12));
  option->setTextColor(UIColorMerchant::MTMediumGrayColor());
  layer()->setBorderWidth(UIViewExtensions::onePixelScreenScaleBasedLineWidth());
  layer()->setBorderColor(UIColorMerchant::MTLightGrayColor());
  setBackgroundColor(ui::Color::white());

  // The reply screen never shows the button; elsewhere one allowed action is enough. The
  // horizontal rule reads this flag to decide whether the row ends with the button.
  actions->setHidden(inReplyScreen || !(item.canReply() || item.canShare()));

  if (item.isStarReview()) {
    thumb->setHidden(true);
    stars->setHidden(false);
    // A star review that carries no star value is shown with a rating of 0.
    stars->setupWithRating(item.stars().value_or(0));
  } else {
    stars->setHidden(true);
    thumb->setHidden(false);
    auto image = ui::Image::named(item.isPositive() ? "ic_thumbsup" : "ic_thumbsdown");
    // A picture that cannot be found clears the image, so the thumb of a review shown earlier does
    // not remain.
    thumb->setImage(image ? image->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate) : nullptr);
    thumb->setTintColor(item.isPositive() ? UIColorMerchant::MTKolvaneGreenColor() : UIColorMerchant::MTMediumGrayColor());
  }

  // Both the hidden state and the text are set on every pass, since the view may have shown
  // another review before. The same holds for the option title below.
  user->setHidden(!item.userName());
  user->setText(item.userName().value_or(""));
  date->setText(item.formattedDate().value_or(""));
  date->setHidden(false);
  option->setHidden(!item.optionTitle());
  option->setText(item.optionTitle().value_or(""));

  if (inReplyScreen) {
    // On the reply screen the text is set as expanded and gets no delegate, so it has no one to
    // report a tap to.
    content->configure(item.message(), kMaxVisibleLines, true, nullptr, std::nullopt, std::nullopt);
  } else {
    content->configure(item.message(), kMaxVisibleLines, expanded, sharedAs<FeedbackListCellFeedbackSubview>(),
                       KVLocalizedString("feedback_expand"), KVLocalizedString("feedback_collapse"));
  }

  // Both rules choose their format from the hidden flags, so they must run after all of those are
  // set; earlier, they would lay the view out for the review shown before.
  applyVerticalRule();
  applyHorizontalRule();
  layoutIfNeeded();
}

void FeedbackListCellFeedbackSubview::applyVerticalRule() {
  // The old chain has to go first. If a review with an option title were followed by one without,
  // both chains would otherwise hold the text at different places.
  if (!verticalConstraints_.empty()) contentView_->removeConstraints(verticalConstraints_);
  auto option = feedbackOptionTitleLabel();
  const bool withOption = !option->isHidden();
  Views views{{"view1", feedbackDateLabel()}};
  if (withOption) {
    views["view2"] = option;
    views["view3"] = feedbackContentLabel();
  } else {
    views["view2"] = feedbackContentLabel();
  }
  std::string format;
  if (!inReplyScreen_) {
    // With an option title the fixed distances are 24 + 14 + 14 + 24 = 76 points besides the three
    // heights; without one they are 24 + 14 + 24 = 62. Priority 999 is just below required, so the
    // gap above the text gives way first when the heights do not add up.
    format = withOption ? "V:|-(24)-[view1]-(14)-[view2]-(14@999)-[view3]-(24)-|" : "V:|-(24)-[view1]-(14)-[view2]-(24)-|";
  } else {
    // Here the chain starts 14 from the top and is not tied to the bottom, so it does not set the
    // content view's height.
    format = withOption ? "V:|-(14)-[view1]-(14)-[view2]-(14@999)-[view3]" : "V:|-(14)-[view1]-(14)-[view2]";
  }
  verticalConstraints_ = feedbackConstraints(format, 0, views);
  if (!verticalConstraints_.empty()) contentView_->addConstraints(verticalConstraints_);
}

void FeedbackListCellFeedbackSubview::applyHorizontalRule() {
  if (!horizontalConstraints_.empty()) contentView_->removeConstraints(horizontalConstraints_);
  // The thumb's flag alone is enough to choose, because setupWithDO shows exactly one of the two.
  std::shared_ptr<ui::View> rating = feedbackThumbView()->isHidden() ? std::shared_ptr<ui::View>(feedbackStarsView())
                                                                     : std::shared_ptr<ui::View>(feedbackThumbView());
  rating->setTranslatesAutoresizingMaskIntoConstraints(false);
  const bool withName = !feedbackUserLabel()->isHidden();
  const bool withActions = !feedbackActionsButton()->isHidden();
  Views views{{"view1", rating}};
  std::string format;
  if (!withName) {
    views["view2"] = feedbackDateLabel();
    if (withActions) views["view3"] = feedbackActionsButton();
    format = withActions ? "H:|-(24)-[view1]-(8)-[view2]-(>=12)-[view3]-(12)-|" : "H:|-(24)-[view1]-(8)-[view2]-|";
  } else {
    views["view2"] = feedbackUserLabel();
    views["view3"] = feedbackDateLabel();
    if (withActions) views["view4"] = feedbackActionsButton();
    // With stars the name starts at 24 + 80 + 8 = 112 points, with a thumb at 24 + 22 + 8 = 54,
    // and the date follows it without a gap. The gap of at least 12 takes up the spare width,
    // which keeps the button 12 from the right edge.
    format = withActions ? "H:|-(24)-[view1]-(8)-[view2]-(0)-[view3]-(>=12)-[view4]-(12)-|"
                         : "H:|-(24)-[view1]-(8)-[view2]-(0)-[view3]-|";
  }
  // Of the row's views only the date has a vertical place, given by the vertical rule; centre
  // alignment brings the others level with it.
  horizontalConstraints_ = feedbackConstraints(format, ui::LayoutFormat::AlignAllCenterY, views);
  if (!horizontalConstraints_.empty()) contentView_->addConstraints(horizontalConstraints_);
}

void FeedbackListCellFeedbackSubview::moreActionsButtonTapped(ui::Control& sender) {
  // The tapped button goes along as a plain view, for use as the sender of the more actions.
  // Nothing happens once the delegate has gone.
  if (auto delegate = delegate_.lock()) delegate->feedbackDidTapMoreActions(sender.sharedAs<ui::View>());
}

void FeedbackListCellFeedbackSubview::didTapViewMore() {
  // The text label calls this when setupWithDO has made this view its delegate. No state changes
  // here: the new expanded value arrives with the next setupWithDO.
  if (auto delegate = delegate_.lock()) delegate->feedbackDidTapViewMore();
}

void FeedbackListCellFeedbackSubview::didTapViewLess() {
  if (auto delegate = delegate_.lock()) delegate->feedbackDidTapViewLess();
}
