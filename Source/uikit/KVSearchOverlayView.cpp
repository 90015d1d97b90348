/*
 * Builds an overlay from a nib registered in code and fades it over a host view, with or without a
 * message. The factory loads the content and then sets the frame again, so that content and
 * overlay match. Showing picks the label and background first and then animates alpha to 1; hiding
 * animates alpha alone, so the view stays in its host for the next call.
 */
#include "Source/uikit/KVSearchOverlayView.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"

namespace {

// Links the nib to loadContent, which finds the label by this tag; both must use the same value.
constexpr int kMessageTag = 1;

// The nib: a clear full-size view with the message label near its top.
void registerNib() {
  // Runs for every overlay made, so a nib already registered under this name is kept.
  if (ui::Nib::exists(KVSearchOverlayView::kNibName)) return;
  ui::Nib::registerNib(KVSearchOverlayView::kNibName, [](const std::shared_ptr<void>&) {
    auto content = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
    content->setBackgroundColor(ui::Color::clear());
    content->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    auto label = std::make_shared<ui::Label>(ui::Rect{24, 40, 272, 52});
    label->setTag(kMessageTag);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    content->addSubview(label);
    return std::vector<std::shared_ptr<ui::View>>{content};
  });
}

}  // namespace

KVSearchOverlayView::KVSearchOverlayView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<KVSearchOverlayView> KVSearchOverlayView::create(const ui::Rect& frame) {
  auto view = std::make_shared<KVSearchOverlayView>(frame);
  view->loadContent();
  // The constructor took the frame before there was a content view; setting it again passes the
  // size on to the content.
  view->setFrame(frame);
  return view;
}

// Needs a view already held by a shared pointer, as it passes itself as the nib's owner. Without a
// view or label in the nib it stops early, and the later methods check for null.
void KVSearchOverlayView::loadContent() {
  registerNib();
  const auto views = ui::Nib::instantiate(kNibName, sharedAs<ui::View>());
  if (views.empty()) return;
  contentView_ = views.front();
  addSubview(contentView_);
  messageLabel_ = std::dynamic_pointer_cast<ui::Label>(contentView_->viewWithTag(kMessageTag));
  if (!messageLabel_) return;
  messageLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(19));
  messageLabel_->setTextColor(UIColorMerchant::MTLightGrayColor());
}

void KVSearchOverlayView::setFrame(const ui::Rect& frame) {
  ui::View::setFrame(frame);
  if (contentView_) contentView_->setFrame(frame);
}

void KVSearchOverlayView::showOverlaySearch(bool show, const std::optional<std::string>& message,
                                            const std::shared_ptr<ui::View>& inView) {
  // A view that already has a parent stays there, even when another host is passed.
  if (!superview() && inView) inView->addSubview(sharedAs<ui::View>());
  // The animation blocks hold this pointer, which keeps the overlay alive while they are kept.
  auto self = sharedAs<ui::View>();
  if (!show) {
    // Off: invisible but in place; the label and background keep their last state.
    ui::View::animate(kFadeDuration, [self] { self->setAlpha(0); });
    return;
  }
  if (message) {
    if (messageLabel_) {
      messageLabel_->setHidden(false);
      messageLabel_->setText(*message);
    }
    setBackgroundColor(ui::Color::white());
  } else {
    // Only hides the label, whose old text stays; the veil is black at 0.2 alpha.
    if (messageLabel_) messageLabel_->setHidden(true);
    setBackgroundColor(ui::Color::white(0.0, 0.2));
  }
  ui::View::animate(kFadeDuration, [self] { self->setAlpha(1); });
}
