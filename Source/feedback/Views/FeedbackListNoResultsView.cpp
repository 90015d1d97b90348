/*
 * Builds the placeholder with an image and a centred message, and picks the message by content
 * key. Creation makes the views and their constraints, setup() applies the style and fills the
 * table of messages, and showMessageForContentKey() reads that table. Call setup() before asking
 * for a message, since until then the table is empty and the label gets no text.
 */
#include "Source/feedback/Views/FeedbackListNoResultsView.h"

#include "Source/feedback/FeedbackList/FeedbackListFilterType.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"

std::shared_ptr<FeedbackListNoResultsView> FeedbackListNoResultsView::create() {
  // loadContent needs a shared pointer to this view for its constraints, so it runs after
  // make_shared and not in a constructor.
  auto view = std::make_shared<FeedbackListNoResultsView>();
  view->loadContent();
  return view;
}

void FeedbackListNoResultsView::loadContent() {
  auto image = std::make_shared<ui::ImageView>(ui::Image::named("ic_comments"));
  auto label = std::make_shared<ui::Label>();
  image->setTranslatesAutoresizingMaskIntoConstraints(false);
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Zero lifts the line limit, so a long message wraps instead of being cut off.
  label->setNumberOfLines(0);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setAccessibilityIdentifier("feedback_no_results");
  addSubview(image);
  addSubview(label);
  noResultsLabel_ = label;
  emptyImage_ = image;
  const std::map<std::string, std::shared_ptr<ui::View>> views{{"image", image}, {"label", label}};
  // The label's bottom is left free, so the text grows downwards. With the centre rule below, in a
  // view 400 high the image spans 128 to 192 and the text starts at 208. The 16 kept free at the
  // top needs a height of at least 176.
  addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|-(>=16)-[image(64)]-(16)-[label]", 0, {}, views));
  addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:[image(64)]", 0, {}, views));
  addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|-(24)-[label]-(24)-|", 0, {}, views));
  addConstraint(ui::LayoutConstraint::make(image, ui::LayoutAttribute::CenterX, ui::LayoutRelation::Equal,
                                           sharedAs<ui::View>(), ui::LayoutAttribute::CenterX));
  // The image sits a little above the middle, the message under it.
  addConstraint(ui::LayoutConstraint::make(image, ui::LayoutAttribute::Bottom, ui::LayoutRelation::Equal,
                                           sharedAs<ui::View>(), ui::LayoutAttribute::CenterY, 1, -8));
}

void FeedbackListNoResultsView::setup() {
  if (auto label = noResultsLabel()) {
    label->setFont(UIFontRedemption1::MTLightFontWithSize(20));
    label->setTextColor(UIColorMerchant::MTMediumGrayColor());
    label->setBackgroundColor(ui::Color::clear());
  }
  if (auto image = emptyImage()) {
    image->setBackgroundColor(ui::Color::clear());
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
  }
  setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  const std::string message = KVLocalizationManager::sharedInstance().localizedStringForKey("feedback_no_feedback", "");
  // The three keys share one message for now in the table; a key missing from this list shows an
  // empty label.
  for (const char* key : {kFeedbackContentKeyAll, kFeedbackContentKeyPositive, kFeedbackContentKeyNegative}) {
    noDataStrings_[key] = message;
  }
}

void FeedbackListNoResultsView::showMessageForContentKey(const std::string& key) {
  auto label = noResultsLabel();
  if (!label) return;
  // find() is used because operator[] would add an empty entry for an unknown key.
  auto it = noDataStrings_.find(key);
  label->setText(it != noDataStrings_.end() ? it->second : std::string());
}
