/*
 * Builds a dimmed view with a centred card and sizes that card to its text. The factory creates
 * the subviews, sets fonts and titles, then calls showMessage, which fills the labels and requests
 * a layout; layoutSubviews turns the measured text into frames. Taps on either button meet in
 * buttonAction, which reports left or right to the stored handler. Nothing here closes the pop-up:
 * the handler receives the view and decides.
 */
#include "Source/notifications/KVPopMessageView.h"

#include <algorithm>

#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/KVSecondaryButton.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"

std::shared_ptr<KVPopMessageView> KVPopMessageView::popMessageViewForMessage(const KVMessageDO& message,
                                                                           const std::string& leftButtonTitle,
                                                                           const std::string& rightButtonTitle,
                                                                           Handler handler) {
  // Owned by a shared_ptr before build runs, because build calls shared_from_this, which throws on
  // an object that has no such owner.
  auto view = std::make_shared<KVPopMessageView>();
  view->build();
  // With an empty handler, taps still reach buttonAction and end there.
  if (handler) view->handlerBlock_ = std::move(handler);
  view->contentLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(15));
  // Same font as contentLabel_, or the height measured in layoutSubviews would not match the text
  // drawn.
  view->sizingLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(15));
  view->subjectLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(19));
  view->leftButton_->setTitle(leftButtonTitle);
  view->rightButton_->setTitle(rightButtonTitle);
  view->showMessage(message);
  return view;
}

void KVPopMessageView::build() {
  setBackgroundColor(ui::Color::rgba(0, 0, 0, 0.5));
  setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  setAccessibilityIdentifier("popMessage");

  innerView_ = std::make_shared<ui::View>();
  innerView_->setBackgroundColor(ui::Color::rgba(1, 1, 1, 1));
  innerView_->layer()->setCornerRadius(6);
  innerView_->setClipsToBounds(true);
  addSubview(innerView_);

  subjectLabel_ = std::make_shared<ui::Label>();
  subjectLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  subjectLabel_->setNumberOfLines(0);
  subjectLabel_->setTextAlignment(ui::TextAlignment::Center);
  innerView_->addSubview(subjectLabel_);

  contentLabel_ = std::make_shared<ui::Label>();
  contentLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  contentLabel_->setNumberOfLines(0);
  contentLabel_->setTextAlignment(ui::TextAlignment::Center);
  innerView_->addSubview(contentLabel_);

  // Measures the content; never shown.
  sizingLabel_ = std::make_shared<ui::Label>();
  sizingLabel_->setNumberOfLines(0);
  sizingLabel_->setHidden(true);
  innerView_->addSubview(sizingLabel_);

  leftButton_ = KVButton::create<KVSecondaryButton>();
  leftButton_->setAccessibilityIdentifier("popMessage.left");
  rightButton_ = KVButton::create<KVPrimaryButton>();
  rightButton_->setAccessibilityIdentifier("popMessage.right");
  // As a desktop dialog: Escape is the left answer ("Not now"), Return the right one.
  leftButton_->setKeyEquivalent(ui::Key::Escape);
  rightButton_->setKeyEquivalent(ui::Key::Return);
  // The view owns the buttons, so a closure holding it strongly would form a cycle; the lock keeps
  // the view alive while its handler runs.
  std::weak_ptr<KVPopMessageView> weak = std::static_pointer_cast<KVPopMessageView>(shared_from_this());
  for (const auto& button : {leftButton_, rightButton_}) {
    button->addTarget(this, [weak](ui::Control& sender) {
      auto self = weak.lock();
      auto* tapped = dynamic_cast<ui::Button*>(&sender);
      if (self && tapped) self->buttonAction(*tapped);
    }, ui::ControlEvent::TouchUpInside);
    innerView_->addSubview(button);
  }
}

void KVPopMessageView::showMessage(const KVMessageDO& message) {
  subjectLabel_->setText(message.subject());
  sizingLabel_->setText(message.content());
  contentLabel_->setText(message.content());
  setNeedsLayout();
}

void KVPopMessageView::buttonAction(const ui::Button& sender) {
  if (!handlerBlock_) return;
  // The copy keeps the closure alive even if handlerBlock_ is replaced during the call.
  auto handler = handlerBlock_;
  // Left is recognised by address; any other sender counts as right.
  handler(*this, &sender != leftButton_.get());
}

void KVPopMessageView::layoutSubviews() {
  KVPopupView::layoutSubviews();
  const ui::Rect area = bounds();
  // In a window 800 wide the card is 400 and its text 360; at 300 wide they are 260 and 220.
  const double cardWidth = std::min(kMaxCardWidth, area.size.width - 2 * kMargin);
  const double textWidth = cardWidth - 2 * kMargin;
  const double subjectHeight = subjectLabel_->sizeThatFits({textWidth, 1000}).height;
  // The content may be long: it keeps to what fits above the buttons in the window.
  const double maxContent = std::max(0.0, area.size.height - 4 * kMargin - subjectHeight - kButtonHeight - 3 * kMargin);
  // At a window height of 600 and a subject height of 24, the limit is 600 - 80 - 24 - 44 - 60 =
  // 392.
  const double contentHeight = std::min(maxContent, sizingLabel_->sizeThatFits({textWidth, 1000}).height);
  double y = kMargin;
  subjectLabel_->setFrame({kMargin, y, textWidth, subjectHeight});
  y += subjectHeight + 10;
  contentLabel_->setFrame({kMargin, y, textWidth, contentHeight});
  sizingLabel_->setFrame(contentLabel_->frame());
  y += contentHeight + kMargin;
  const double buttonWidth = (textWidth - 10) / 2;
  leftButton_->setFrame({kMargin, y, buttonWidth, kButtonHeight});
  rightButton_->setFrame({kMargin + buttonWidth + 10, y, buttonWidth, kButtonHeight});
  y += kButtonHeight + kMargin;
  // By now y is the card's full height, subject + content + 114: at that limit 24 + 392 + 114 =
  // 530, leaving 35 above and below.
  innerView_->setFrame({(area.size.width - cardWidth) / 2, (area.size.height - y) / 2, cardWidth, y});
}
