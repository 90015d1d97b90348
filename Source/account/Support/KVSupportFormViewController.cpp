/*
 * Shows a text form for writing to support and hands the text, or a cancel, to its presenter. The
 * factory methods create the form and register it for keyboard notifications, which move
 * bottomConstant_; the next layout places the buttons above that distance and gives the text view
 * the rest. Each text change decides whether the send button is enabled. The form is presented
 * inside its own navigation controller, so dismissing it and presenting over it both go through
 * that controller when there is one.
 */
#include "Source/account/Support/KVSupportFormViewController.h"

#include <algorithm>

#include "Source/account/Support/KVSupportMailComposeViewController.h"
#include "Source/account/Support/MTSupportFormPresenter.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/module/KVOrientedNavigationController.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/KVSecondaryButton.h"
#include "Source/uikit/UIBarButtonItemRedemption.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UITextViewStyle.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"

namespace {

// Cuts blanks at both ends only. For two spaces, "hi" and a newline, first is 2 and last is 3, so
// two characters are kept. Text made of blanks alone gives an empty string.
std::string trimmedInfo(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

constexpr double kButtonHeight = 44;

}  // namespace

// Passes text changes on to the form. It holds the form weakly, because the form stores this
// delegate and two strong references would keep both alive.
class KVSupportFormViewController::TextDelegate : public ui::TextViewDelegate {
 public:
  explicit TextDelegate(std::weak_ptr<KVSupportFormViewController> owner) : owner_(std::move(owner)) {}
  void textViewDidChange(ui::TextView&) override {
    if (auto o = owner_.lock()) o->textDidChange();
  }

 private:
  std::weak_ptr<KVSupportFormViewController> owner_;
};

// Returns null when the mail check fails, so callers must test the result.
// supportFormViewController skips that check.
std::shared_ptr<KVSupportFormViewController> KVSupportFormViewController::supportForm() {
  if (!KVSupportMailComposeViewController::canSendMailCheck()) return nullptr;
  return supportFormViewController();
}

std::shared_ptr<KVSupportFormViewController> KVSupportFormViewController::supportFormViewController() {
  auto form = std::make_shared<KVSupportFormViewController>();
  // Done after construction, because registering needs a weak pointer to the form, and that exists
  // only once a shared_ptr owns it.
  form->registerKeyboard();
  return form;
}

KVSupportFormViewController::~KVSupportFormViewController() {
  // The form's address is the observer key, and it must match the one used in registerKeyboard.
  // Weak pointers to the form no longer lock at this point, so the address is what is left to
  // identify it.
  if (registered_) foundation::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void KVSupportFormViewController::registerKeyboard() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  std::weak_ptr<KVSupportFormViewController> weak = sharedAs<KVSupportFormViewController>();
  center.addObserver(static_cast<const void*>(this), ui::kKeyboardWillShowNotification,
                     [weak](const foundation::Notification& n) {
                       if (auto self = weak.lock()) self->keyboardWillShow(n);
                     });
  center.addObserver(static_cast<const void*>(this), ui::kKeyboardWillHideNotification,
                     [weak](const foundation::Notification& n) {
                       if (auto self = weak.lock()) self->keyboardWillHide(n);
                     });
  registered_ = true;
}

std::shared_ptr<MTSupportFormPresenter> KVSupportFormViewController::formPresenter() const {
  return std::dynamic_pointer_cast<MTSupportFormPresenter>(modulePresenter());
}

void KVSupportFormViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.size.width, screen.size.height));
  root->setBackgroundColor(ui::Color::white());
  setView(root);
  infoTextView_ = std::make_shared<ui::TextView>();
  infoTextView_->setAccessibilityIdentifier("support_text");
  textDelegate_ = std::make_shared<TextDelegate>(sharedAs<KVSupportFormViewController>());
  infoTextView_->setDelegate(textDelegate_);
  root->addSubview(infoTextView_);
  cancelButton_ = KVButton::create<KVSecondaryButton>();
  cancelButton_->setAccessibilityIdentifier("support_cancel");
  cancelButton_->addTarget(sharedAs<KVSupportFormViewController>(),
                           &KVSupportFormViewController::didTapCancel, ui::ControlEvent::TouchUpInside);
  root->addSubview(cancelButton_);
  sendEmailButton_ = KVButton::create<KVPrimaryButton>();
  sendEmailButton_->setAccessibilityIdentifier("support_send");
  sendEmailButton_->addTarget(sharedAs<KVSupportFormViewController>(),
                              &KVSupportFormViewController::didTapSend, ui::ControlEvent::TouchUpInside);
  root->addSubview(sendEmailButton_);
}

void KVSupportFormViewController::viewDidLayoutSubviews() {
  MTAbstractViewController::viewDidLayoutSubviews();
  const auto bounds = view()->bounds();
  const double w = bounds.size.width;
  const double buttonsY = bounds.size.height - bottomConstant_ - kButtonHeight;
  // Three margins of 16 are taken off before halving. At width 375 each button is 163.5 wide:
  // cancel starts at 16, send at 195.5 and ends at 359, which leaves 16 on the right.
  const double half = (w - 16 * 3) / 2;
  cancelButton_->setFrame(ui::Rect(16, buttonsY, half, kButtonHeight));
  sendEmailButton_->setFrame(ui::Rect(32 + half, buttonsY, half, kButtonHeight));
  // Starts 8 from the top and ends 8 above the buttons. With a tall keyboard in a low window
  // buttonsY can fall below 16, and the max then stops the height from going negative.
  infoTextView_->setFrame(ui::Rect(8, 8, w - 16, std::max(0.0, buttonsY - 16)));
}

void KVSupportFormViewController::localize() {
  MTAbstractViewController::localize();
  navigationItem()->setTitle(KVLocalizedString("support_form_title"));
  cancelButton_->setTitle(KVLocalizedString("general_general_dismiss"));
  sendEmailButton_->setTitle(KVLocalizedString("support_form_send_email"));
}

void KVSupportFormViewController::customize() {
  MTAbstractViewController::customize();
  UITextViewStyle::applyUserInputMessageStyle(*infoTextView_);
  infoTextView_->setTextContainerInset({10, 12, 10, 12});
  UIBarButtonItemRedemption::makeStatusBarBlack();
  // There is no text yet; textDidChange enables the button once something other than blanks is
  // typed.
  sendEmailButton_->setEnabled(false);
}

void KVSupportFormViewController::viewWillAppear(bool animated) {
  MTAbstractViewController::viewWillAppear(animated);
  infoTextView_->becomeFirstResponder();
}

void KVSupportFormViewController::textDidChange() {
  sendEmailButton_->setEnabled(!trimmedInfo(infoTextView_->text()).empty());
}

bool KVSupportFormViewController::escapePressed() {
  // False means the form did not act on the key: its view or cancel button is not usable, or
  // another screen covers it.
  if (!isViewLoaded() || !cancelButton_ || cancelButton_->isHidden() || !cancelButton_->isEnabled() ||
      isCoveredByPresentation()) {
    return false;
  }
  // Typed text keeps the form open: the key counts as handled, but nothing is cancelled, so the
  // text is not lost by one key press.
  if (ui::Window::holdsTypedText(*view())) return true;
  didTapCancel();
  return true;
}

void KVSupportFormViewController::didTapCancel() {
  Tracking::SXTrackClick("contact_support", "cancel");
  if (auto p = formPresenter()) p->eventCancelSupport();
}

void KVSupportFormViewController::didTapSend() {
  Tracking::SXTrackClick("contact_support", "send");
  // The text goes out as typed; trimming serves only to decide whether the button is enabled.
  if (auto p = formPresenter()) p->eventSendSupportText(infoTextView_->text());
}

void KVSupportFormViewController::keyboardWillShow(const foundation::Notification& note) {
  const auto* begin = note.userInfoValue<ui::Rect>(ui::kKeyboardFrameBeginUserInfoKey);
  const auto* end = note.userInfoValue<ui::Rect>(ui::kKeyboardFrameEndUserInfoKey);
  if (!end) return;
  const double b = begin ? begin->size.height : 0;
  const double e = end->size.height;
  // Equal heights, or no begin height, mean the keyboard is coming up, so its full height is
  // added. Different heights mean it is changing size, so only the difference counts. From 16, a
  // show of 216 gives 232, and a change from 216 to 260 adds 44 and gives 276. A shrinking
  // keyboard gives a negative amount.
  const double amount = (b == 0 || b == e) ? e : e - b;
  bottomConstant_ += amount;
  // Notifications can arrive before the view is loaded, as registration happens at creation. The
  // distance is kept and the first layout uses it.
  if (isViewLoaded()) view()->setNeedsLayout();
}

void KVSupportFormViewController::keyboardWillHide(const foundation::Notification& note) {
  const auto* end = note.userInfoValue<ui::Rect>(ui::kKeyboardFrameEndUserInfoKey);
  if (!end) return;
  const double e = end->size.height;
  // Takes the height off only if something remains: 276 less 260 gives 16 again, while a hide of
  // 260 at 16 changes nothing, so the buttons cannot slip below the bottom edge.
  if (bottomConstant_ > e) {
    bottomConstant_ -= e;
    if (isViewLoaded()) view()->setNeedsLayout();
  }
}

void KVSupportFormViewController::showSupportFormFrom(const std::shared_ptr<ui::ViewController>& from) {
  if (!from) return;
  auto nav = KVOrientedNavigationController::withRoot(sharedAs<ui::ViewController>());
  nav->navigationBar()->setBarStyle(ui::BarStyle::Black);
  nav->navigationBar()->setTranslucent(false);
  from->present(nav, true);
}

void KVSupportFormViewController::dismissSupportForm(std::function<void()> completion) {
  if (infoTextView_) infoTextView_->resignFirstResponder();
  auto host = navigationController();
  // The navigation controller is what showSupportFormFrom presented, so it is the one to ask for
  // its presenting controller. The form itself is used when it has no such host.
  std::shared_ptr<ui::ViewController> presented = host ? std::static_pointer_cast<ui::ViewController>(host) : sharedAs<ui::ViewController>();
  auto presenting = presented->presentingViewController();
  if (!presenting) {
    // Nothing to dismiss, but the completion still runs, so the caller's next step is not lost.
    if (completion) completion();
    return;
  }
  presenting->dismiss(true, std::move(completion));
}

void KVSupportFormViewController::presentModuleViewController(const std::shared_ptr<ui::ViewController>& controller) {
  auto host = navigationController();
  // Presents from the navigation controller around the form if there is one, in line with
  // dismissSupportForm, which treats that controller as the presented screen.
  std::shared_ptr<ui::ViewController> from = host ? std::static_pointer_cast<ui::ViewController>(host) : sharedAs<ui::ViewController>();
  from->present(controller, true);
}
