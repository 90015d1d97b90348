/*
 * Makes a translucent cover with a centred message and shows or hides it over a given view. It is
 * created once and then switched by showOverlaySearch, which attaches it to its parent on demand.
 */
#include "Source/vouchers/List/KVSearchOverlayView.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Label.h"

std::shared_ptr<KVSearchOverlayView> KVSearchOverlayView::create(const ui::Rect& frame) {
  auto view = std::make_shared<KVSearchOverlayView>();
  view->setFrame(frame);
  view->setBackgroundColor(ui::Color::white(1.0, 0.92));
  view->messageLabel_ = std::make_shared<ui::Label>();
  view->messageLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  view->messageLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  view->messageLabel_->setTextAlignment(ui::TextAlignment::Center);
  view->messageLabel_->setNumberOfLines(0);
  view->addSubview(view->messageLabel_);
  return view;
}

void KVSearchOverlayView::showOverlaySearch(bool show, const std::optional<std::string>& message,
                                            const std::shared_ptr<ui::View>& inView) {
  // The text is replaced on hiding too, so a missing message clears the old hint.
  messageLabel_->setText(message.value_or(""));
  if (show) {
    // Attached only if it isn't already a child of that view. With a null view it keeps its
    // present parent and frame.
    if (inView && superview().get() != inView.get()) inView->addSubview(sharedAs<ui::View>());
    setFrame(inView ? inView->bounds() : frame());
    setAlpha(1);
    setHidden(false);
  } else {
    setAlpha(0);
    setHidden(true);
  }
}

void KVSearchOverlayView::layoutSubviews() {
  ui::View::layoutSubviews();
  messageLabel_->setFrame({24, 40, bounds().width() - 48, 48});
}
