/*
 * Shows a panel with a title, a message field and two buttons, and keeps it clear of the keyboard.
 * initWithTitle stores the texts and starts listening to the keyboard; the views are built later
 * in loadView and filled in viewDidLoad. Each edit updates the placeholder and the action button,
 * and a tap goes to the delegate with the trimmed message, or closes the pop-up if the delegate
 * does not take it. The keyboard handlers change only alignY_ and ask for a layout, and
 * viewDidLayoutSubviews turns that into the panel's position.
 */
#include "Source/account/Support/MTWriteMessagePopupViewController.h"

#include <algorithm>
#include <cmath>

#include "Source/uikit/MTPrimaryButton.h"
#include "Source/uikit/MTSecondaryButton.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UILabelStyle.h"
#include "Source/uikit/UITextViewStyle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Window.h"

namespace {

// Cuts blanks from both ends and keeps those inside: "  a b\n" gives "a b". Text of blanks alone
// gives an empty string, which is how the pop-up tells that nothing was written.
std::string trimmedMessage(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

constexpr double kMessageHeight = 200;
constexpr double kButtonsHeight = 76;

}  // namespace

// Passes text changes to the pop-up. The owner is weak because the pop-up holds this delegate
// itself, and a strong pointer back would keep both alive.
class MTWriteMessagePopupViewController::TextDelegate : public ui::TextViewDelegate {
 public:
  explicit TextDelegate(std::weak_ptr<MTWriteMessagePopupViewController> owner) : owner_(std::move(owner)) {}
  void textViewDidChange(ui::TextView&) override {
    if (auto o = owner_.lock()) o->textDidChange();
  }

 private:
  std::weak_ptr<MTWriteMessagePopupViewController> owner_;
};

std::shared_ptr<MTWriteMessagePopupViewController> MTWriteMessagePopupViewController::initWithTitle(
    const std::string& title, const std::string& placeholder, const std::string& cancelButton,
    const std::string& actionButton) {
  auto popup = std::make_shared<MTWriteMessagePopupViewController>();
  popup->popupTitle_ = title;
  popup->placeholder_ = placeholder;
  popup->cancelButtonText_ = cancelButton;
  popup->actionButtonText_ = actionButton;
  // Must come after make_shared, since registering takes a shared pointer to the pop-up, which a
  // constructor could not yet give.
  popup->registerKeyboard();
  return popup;
}

// Observers are registered under this object's address, so they are removed by it before the
// address can be reused. The flag skips this for a pop-up that never registered.
MTWriteMessagePopupViewController::~MTWriteMessagePopupViewController() {
  if (registered_) foundation::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void MTWriteMessagePopupViewController::registerKeyboard() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  std::weak_ptr<MTWriteMessagePopupViewController> weak = sharedAs<MTWriteMessagePopupViewController>();
  center.addObserver(static_cast<const void*>(this), ui::kKeyboardWillShowNotification, [weak](const foundation::Notification& n) {
    if (auto self = weak.lock()) self->keyboardWillShow(n);
  });
  center.addObserver(static_cast<const void*>(this), ui::kKeyboardDidShowNotification, [weak](const foundation::Notification& n) {
    if (auto self = weak.lock()) self->keyboardDidShow(n);
  });
  center.addObserver(static_cast<const void*>(this), ui::kKeyboardWillHideNotification, [weak](const foundation::Notification& n) {
    if (auto self = weak.lock()) self->keyboardWillHide(n);
  });
  registered_ = true;
}

void MTWriteMessagePopupViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.size.width, screen.size.height));
  setView(root);
  popUpView_ = std::make_shared<ui::View>();
  popUpView_->layer()->setCornerRadius(6);
  popUpView_->setClipsToBounds(true);
  popUpView_->setAccessibilityIdentifier("write_message_panel");
  root->addSubview(popUpView_);
  headerView_ = std::make_shared<ui::View>();
  headerView_->setBackgroundColor(ui::Color::white());
  popUpView_->addSubview(headerView_);
  titleTextView_ = std::make_shared<ui::TextView>();
  titleTextView_->setEditable(false);
  titleTextView_->setSelectable(false);
  titleTextView_->setBackgroundColor(ui::Color::clear());
  headerView_->addSubview(titleTextView_);
  messageTextView_ = std::make_shared<ui::TextView>();
  messageTextView_->setAccessibilityIdentifier("write_message_text");
  textDelegate_ = std::make_shared<TextDelegate>(sharedAs<MTWriteMessagePopupViewController>());
  messageTextView_->setDelegate(textDelegate_);
  popUpView_->addSubview(messageTextView_);
  placeholderLabel_ = std::make_shared<ui::Label>();
  placeholderLabel_->setNumberOfLines(2);
  placeholderLabel_->setUserInteractionEnabled(false);
  popUpView_->addSubview(placeholderLabel_);
  cancelButton_ = KVButton::create<MTSecondaryButton>();
  cancelButton_->setAccessibilityIdentifier("write_message_cancel");
  cancelButton_->addTarget(sharedAs<MTWriteMessagePopupViewController>(), &MTWriteMessagePopupViewController::didTapCancel,
                           ui::ControlEvent::TouchUpInside);
  popUpView_->addSubview(cancelButton_);
  actionButton_ = KVButton::create<MTPrimaryButton>();
  actionButton_->setAccessibilityIdentifier("write_message_action");
  actionButton_->addTarget(sharedAs<MTWriteMessagePopupViewController>(), &MTWriteMessagePopupViewController::didTapAction,
                           ui::ControlEvent::TouchUpInside);
  popUpView_->addSubview(actionButton_);
}

// The texts wait in members until now because the views that show them do not exist before
// loadView.
void MTWriteMessagePopupViewController::viewDidLoad() {
  MTPopupViewController::viewDidLoad();
  titleTextView_->setText(popupTitle_);
  placeholderLabel_->setText(placeholder_);
  cancelButton_->setTitle(cancelButtonText_);
  actionButton_->setTitle(actionButtonText_);
}

void MTWriteMessagePopupViewController::customize() {
  MTPopupViewController::customize();
  view()->setBackgroundColor(ui::Color::black().withAlpha(0.6));
  popUpView_->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  UITextViewStyle::applyUserInputMessageStyle(*messageTextView_);
  messageTextView_->setTintColor(UIColorMerchant::MTKolvaneGreenColor());
  UILabelStyle::applyPlaceholderStyle(*placeholderLabel_);
  UITextViewStyle::applyPopoverTitleStyle(*titleTextView_);
  titleTextView_->setTextContainerInset({10, 20, 10, 20});
  messageTextView_->setTextContainerInset({10, 20, 10, 20});
  // The message starts empty, so the action starts disabled; textDidChange enables it.
  actionButton_->setEnabled(false);
}

// Counts the whole lines the title needs and allows three at most, plus 10 for spacing. With a
// line height of 20, a measured height of 50 counts as 2 lines and gives 50, while five lines are
// cut to 60 and give 70. The 40 taken from the width matches the side insets of 20 set in
// customize.
double MTWriteMessagePopupViewController::titleHeight() const {
  const ui::Font& font = titleTextView_->font();
  const double width = std::max(1.0, titleTextView_->bounds().size.width - 40);
  ui::TextLayout::Options options;
  options.within = {width, 0};
  const ui::Size fitted = ui::TextLayout::measure(popupTitle_, font, options);
  const double line = font.lineHeight();
  if (line <= 0) return 10;
  const double lines = std::floor(fitted.height / line);
  return std::min(line * lines, line * 3) + 10;
}

void MTWriteMessagePopupViewController::viewWillAppear(bool animated) {
  MTPopupViewController::viewWillAppear(animated);
  messageTextView_->becomeFirstResponder();
  // titleHeight reads the title's width, so a layout must run first; without one the text would be
  // measured at a width of 1. The new height then needs a second layout.
  view()->layoutIfNeeded();
  titleHeight_ = titleHeight();
  view()->setNeedsLayout();
}

void MTWriteMessagePopupViewController::viewDidAppear(bool animated) {
  MTPopupViewController::viewDidAppear(animated);
  titleTextView_->flashScrollIndicators();
}

// Centres the panel and lifts it by alignY_. With a title height of 50 the panel is 50 + 200 + 76
// = 326 high. In a panel 400 wide each button gets (400 - 60) / 2 = 170, so they start at 20 and
// 210 with gaps of 20 around them.
void MTWriteMessagePopupViewController::viewDidLayoutSubviews() {
  MTPopupViewController::viewDidLayoutSubviews();
  const auto bounds = view()->bounds();
  const double width = std::min(kPanelWidth, bounds.size.width - 40);
  const double height = titleHeight_ + kMessageHeight + kButtonsHeight;
  popUpView_->setFrame(ui::Rect((bounds.size.width - width) / 2, (bounds.size.height - height) / 2 - alignY_, width, height));
  headerView_->setFrame(ui::Rect(0, 0, width, titleHeight_));
  titleTextView_->setFrame(ui::Rect(0, 0, width, titleHeight_));
  messageTextView_->setFrame(ui::Rect(0, titleHeight_, width, kMessageHeight));
  placeholderLabel_->setFrame(ui::Rect(24, titleHeight_ + 10, width - 48, 40));
  const double buttonWidth = (width - 20 * 3) / 2;
  const double y = titleHeight_ + kMessageHeight + 16;
  cancelButton_->setFrame(ui::Rect(20, y, buttonWidth, 44));
  actionButton_->setFrame(ui::Rect(40 + buttonWidth, y, buttonWidth, 44));
}

// Gives an empty string before the view is loaded.
std::string MTWriteMessagePopupViewController::message() const {
  return messageTextView_ ? trimmedMessage(messageTextView_->text()) : std::string();
}

// Goes by the trimmed message, so typing only spaces leaves the placeholder showing and the action
// disabled.
void MTWriteMessagePopupViewController::textDidChange() {
  const bool has = !message().empty();
  placeholderLabel_->setHidden(has);
  actionButton_->setEnabled(has);
}

// A delegate that answers must close the pop-up itself; it closes here only when no delegate takes
// the tap.
void MTWriteMessagePopupViewController::didTapCancel() {
  auto d = delegate_.lock();
  if (d && d->respondsToCancelButton()) {
    d->writeMessagePopupViewControllerDidPressCancelButtonWithMessage(*this, message());
    return;
  }
  dismissSubview(true);
}

// Answers false when the pop-up is not on screen or cannot be cancelled. With typed text it
// answers true but does nothing, so the key is used up and the message stays.
bool MTWriteMessagePopupViewController::escapePressed() {
  if (!isViewLoaded() || !view()->window() || !cancelButton_ || !cancelButton_->isEnabled()) return false;
  if (ui::Window::holdsTypedText(*view())) return true;
  didTapCancel();
  return true;
}

void MTWriteMessagePopupViewController::didTapAction() {
  auto d = delegate_.lock();
  // The delegate gets the trimmed text, not the text as typed. An empty message does not reach it
  // and closes the pop-up instead.
  const std::string text = message();
  if (d && d->respondsToActionButton() && !text.empty()) {
    d->writeMessagePopupViewControllerDidPressActionButtonWithMessage(*this, text);
    return;
  }
  // Not a presented controller: the pop-up leaves as it came.
  dismissSubview(true);
}

// Tells how far the panel's bottom lies below the keyboard's top; zero or less means it is clear.
// In a root 768 high with a keyboard 1024 by 350, the keyboard's top is at 418, so a panel from
// 221 with height 326 ends at 547 and has 129 hidden. Taking the shorter side as the keyboard's
// height works whichever way round the rectangle is given.
double MTWriteMessagePopupViewController::hiddenHeight(const ui::Rect& keyboardEnd) const {
  const double extent = std::min(keyboardEnd.size.width, keyboardEnd.size.height);
  const auto panel = popUpView_->frame();
  const auto root = popUpView_->superview();
  const double height = root ? root->bounds().size.height : 0;
  return panel.origin.y + panel.size.height - (height - extent);
}

void MTWriteMessagePopupViewController::keyboardWillShow(const foundation::Notification& note) {
  // The observers are active before the view is loaded, hence the first test. A panel already
  // lifted is skipped, because the offset set below is measured from the unlifted position.
  if (!isViewLoaded() || alignY_ > 0) return;
  const auto* end = note.userInfoValue<ui::Rect>(ui::kKeyboardFrameEndUserInfoKey);
  if (!end) return;
  // Applies any pending layout, so that the measured frame is the current one.
  view()->layoutIfNeeded();
  const double hidden = hiddenHeight(*end);
  if (hidden > 0) {
    // The extra 5 leaves a gap above the keyboard: 129 hidden gives a lift of 134.
    alignY_ = hidden + 5;
    view()->setNeedsLayout();
  }
}

void MTWriteMessagePopupViewController::keyboardDidShow(const foundation::Notification& note) {
  if (!isViewLoaded()) return;
  const auto* end = note.userInfoValue<ui::Rect>(ui::kKeyboardFrameEndUserInfoKey);
  if (!end) return;
  view()->layoutIfNeeded();
  const double hidden = hiddenHeight(*end);
  if (hidden > 0) {
    // Adds to the lift, as the panel is measured where it now stands. If it ends at 413 and the
    // keyboard's top has come to 388, 25 is hidden and a lift of 134 becomes 164. A panel that is
    // already clear stays put.
    alignY_ += hidden + 5;
    view()->setNeedsLayout();
  }
}

// Clears the lift, so the panel returns to the centre and the next keyboardWillShow can measure
// afresh.
void MTWriteMessagePopupViewController::keyboardWillHide(const foundation::Notification&) {
  if (!isViewLoaded()) return;
  if (alignY_ > 0) {
    alignY_ = 0;
    view()->setNeedsLayout();
  }
}
