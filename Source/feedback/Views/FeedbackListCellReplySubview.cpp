/*
 * Builds and fills the block that shows a merchant's reply. The children and their horizontal
 * rules are made once, at creation, while set-up can be repeated: it restyles the children, writes
 * the item's texts and then rebuilds the vertical rule to suit a public or a private reply. Taps
 * on the folding label come back to this view, which hands them to its own delegate.
 */
#include "Source/feedback/Views/FeedbackListCellReplySubview.h"

#include "Source/feedback/FeedbackList/FeedbackListItemDO.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"

namespace {

using Views = std::map<std::string, std::shared_ptr<ui::View>>;

// No metrics are passed on, so a format must spell its distances as numbers, and each name in
// square brackets must be a key of the map.
std::vector<std::shared_ptr<ui::LayoutConstraint>> replyConstraints(const std::string& format, unsigned options,
                                                          const Views& views) {
  return ui::LayoutConstraint::constraintsWithVisualFormat(format, options, {}, views);
}

}  // namespace

// Use this rather than make_shared alone: without loadContent the child pointers stay empty and
// setupWithDO returns at once.
std::shared_ptr<FeedbackListCellReplySubview> FeedbackListCellReplySubview::create() {
  auto view = std::make_shared<FeedbackListCellReplySubview>();
  view->loadContent();
  return view;
}

void FeedbackListCellReplySubview::loadContent() {
  auto image = std::make_shared<ui::ImageView>();
  auto title = std::make_shared<ui::Label>();
  auto content = std::make_shared<CollapsableLabel>();
  auto mark = std::make_shared<ui::Label>();
  for (const std::shared_ptr<ui::View>& view : std::vector<std::shared_ptr<ui::View>>{image, title, content, mark}) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(view);
  }
  replyImgView_ = image;
  replyTitleLabel_ = title;
  replyContentLabel_ = content;
  replyPrivateLabel_ = mark;
  title->setAccessibilityIdentifier("reply_title");
  content->setAccessibilityIdentifier("reply_text");
  mark->setAccessibilityIdentifier("reply_private");
  // The horizontal placement; the vertical rule is made on every set-up.
  addConstraints(replyConstraints("H:|-(24)-[image(22)]-(8)-[title]-(24)-|", ui::LayoutFormat::AlignAllCenterY, {{"image", image}, {"title", title}}));
  // The icon gets its height here and its vertical place from the title, through the centre
  // alignment above, which is why the vertical rule does not name it.
  addConstraints(replyConstraints("V:[image(18)]", 0, {{"image", image}}));
  addConstraints(replyConstraints("H:|-(24)-[content]-(24)-|", 0, {{"content", content}}));
  addConstraints(replyConstraints("H:|-(24)-[mark]-(24)-|", 0, {{"mark", mark}}));
}

void FeedbackListCellReplySubview::setupWithDO(const FeedbackListItemDO& item, bool expanded,
                                               const std::shared_ptr<FeedbackListCellReplySubviewDelegate>& delegate) {
  auto image = replyImgView();
  auto title = replyTitleLabel();
  auto content = replyContentLabel();
  auto mark = replyPrivateLabel();
  // Leaves before the delegate is replaced, so a view without its children keeps its former state
  // whole.
  if (!image || !title || !content || !mark) return;
  delegate_ = delegate;

  title->setFont(UIFontRedemption1::MTRegularFontWithSize(12));
  title->setTextColor(UIColorMerchant::MTMediumGrayColor());
  content->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  content->setTextColor(UIColorMerchant::MTDarkGrayColor());
  mark->setFont(UIFontRedemption1::MTItalicFontWithSize(12));
  mark->setTextColor(UIColorMerchant::MTMediumGrayColor());
  image->setTintColor(UIColorMerchant::MTMediumGrayColor());
  layer()->setBorderWidth(UIViewExtensions::onePixelScreenScaleBasedLineWidth());
  layer()->setBorderColor(UIColorMerchant::MTLightGrayColor());
  setBackgroundColor(ui::Color::white(1, 0.5));

  auto icon = ui::Image::named("ic_reply");
  // Template mode draws the icon in the tint set above instead of its own colours. A missing image
  // clears the view.
  image->setImage(icon ? icon->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate) : nullptr);
  title->setText(item.formattedReplyDate().value_or(""));
  mark->setHidden(item.isReplyPublic());
  // A public reply leaves the mark's old text in place; that does not show, because the mark is
  // hidden.
  if (!item.isReplyPublic()) mark->setText(item.formattedPrivateString().value_or(""));
  // This view becomes the label's delegate, which is how the label's taps reach didTapViewMore and
  // didTapViewLess.
  content->configure(item.replyText().value_or(""), kMaxVisibleLines, expanded, sharedAs<FeedbackListCellReplySubview>(),
                     KVLocalizedString("feedback_expand"), KVLocalizedString("feedback_collapse"));

  // The old rule has to go before the list is overwritten; otherwise it would stay active beside
  // the new one with no handle left here to remove it.
  if (!verticalConstraints_.empty()) removeConstraints(verticalConstraints_);
  // Relies on the hidden flag set above. A hidden view still takes part in layout, so for a public
  // reply the mark is left out and the text is tied to the bottom: the gaps add up to 24 + 14 + 24
  // = 62, against 24 + 14 + 8 + 24 = 70 plus the mark's height for a private one.
  if (mark->isHidden()) {
    verticalConstraints_ = replyConstraints("V:|-(24)-[view1]-(14)-[view2]-(24)-|", 0, {{"view1", title}, {"view2", content}});
  } else {
    verticalConstraints_ = replyConstraints("V:|-(24)-[view1]-(14)-[view2]-(8)-[view3]-(24)-|", 0,
                                  {{"view1", title}, {"view2", content}, {"view3", mark}});
  }
  if (!verticalConstraints_.empty()) addConstraints(verticalConstraints_);
  layoutIfNeeded();
}

// Passes the tap on without changing any state here; nothing happens once the delegate is gone.
void FeedbackListCellReplySubview::didTapViewMore() {
  if (auto delegate = delegate_.lock()) delegate->replyDidTapViewMore();
}

void FeedbackListCellReplySubview::didTapViewLess() {
  if (auto delegate = delegate_.lock()) delegate->replyDidTapViewLess();
}
