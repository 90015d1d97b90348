#include "Source/redemption/Classic/KVValidatedBillViewController.h"

#include "Source/redemption/Classic/KVBillAddView.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"

namespace {
constexpr double kBillHeight = 110;
}  // namespace

KVValidatedBillViewController::~KVValidatedBillViewController() { stopObservingKeyboard(); }

void KVValidatedBillViewController::loadView() {
  KVValidatedViewController::loadView();
  billView_ = KVBillAddView::create();
  contentScrollView()->addSubview(billView_);
}

void KVValidatedBillViewController::viewDidLoad() {
  KVValidatedViewController::viewDidLoad();
  billView_->setDelegate(sharedAs<KVValidatedBillViewController>());
}

double KVValidatedBillViewController::contentHeightBelowTexts() const {
  return billView_ && !billView_->isHidden() ? kBillHeight : 0;
}

void KVValidatedBillViewController::layoutBelowTexts(double top, double width) {
  billView_->setFrame({20, top, width, kBillHeight});
}

void KVValidatedBillViewController::viewDidAppear(bool animated) {
  KVValidatedViewController::viewDidAppear(animated);
  if (beingUnwinded() || observingKeyboard_) return;
  observingKeyboard_ = true;
  std::weak_ptr<KVValidatedBillViewController> weak = sharedAs<KVValidatedBillViewController>();
  auto observe = [this, weak](const char* name, bool shown) {
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, name, [weak, shown](const foundation::Notification& notification) {
          auto self = weak.lock();
          if (!self) return;
          const auto* frame = notification.userInfoValue<ui::Rect>(ui::kKeyboardFrameEndUserInfoKey);
          self->keyboardChanged(shown, frame ? frame->height() : 0);
        });
  };
  observe(ui::kKeyboardWillShowNotification, true);
  observe(ui::kKeyboardWillHideNotification, false);
}

void KVValidatedBillViewController::viewWillDisappear(bool animated) {
  KVValidatedViewController::viewWillDisappear(animated);
  stopObservingKeyboard();
}

bool KVValidatedBillViewController::escapePressed() {
  if (billView_ && !billView_->isHidden() && billView_->amountsTyped()) return true;
  return KVValidatedViewController::escapePressed();
}

void KVValidatedBillViewController::stopObservingKeyboard() {
  if (!observingKeyboard_) return;
  observingKeyboard_ = false;
  foundation::NotificationCenter::defaultCenter().removeObserver(this, ui::kKeyboardWillShowNotification);
  foundation::NotificationCenter::defaultCenter().removeObserver(this, ui::kKeyboardWillHideNotification);
}

void KVValidatedBillViewController::keyboardChanged(bool shown, double height) {
  view()->layoutIfNeeded();
  // The keyboard's height as it is now: a keyboard already up is announced again when the
  // device turns (another height), and adding it up pushed the boxes out of the screen.
  bottomOffset_ = shown ? height : 0;
  auto root = view();
  auto image = statusImageView();
  ui::View::animate(ui::Keyboard::kAnimationDuration, 0, ui::AnimationOption::BeginFromCurrentState,
                    [root, image, shown] {
                      image->setAlpha(shown ? 0 : 1);
                      root->setNeedsLayout();
                      root->layoutIfNeeded();
                    });
}

void KVValidatedBillViewController::insertText(const std::string& text) {
  if (text == "\n") {
    if (billView_->editingTotalBill()) {
      billView_->tipAction();
    } else {
      // Return on the tip is the last step: the keyboard goes and the screen's button is
      // pressed ("Done"), as a desktop dialog's default button.
      showKeyboard(false);
      if (auto button = primaryButton(); button && button->isEnabled() && !button->isHidden()) {
        auto keep = button;
        keep->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
      }
    }
    return;
  }
  billView_->insertText(text);
}

bool KVValidatedBillViewController::focusNext(bool backwards) {
  if (!backwards && billView_->editingTotalBill()) {
    billView_->tipAction();
    return true;
  }
  if (backwards && billView_->editingTip()) {
    billView_->billTotalAction();
    return true;
  }
  // Past the tip (or before the bill): the keyboard goes and the focus moves on to the next
  // control of the screen, the button after the tip.
  return false;
}

std::shared_ptr<ui::View> KVValidatedBillViewController::focusedPart() const {
  if (billView_->editingTotalBill()) return billView_->totalBillView();
  if (billView_->editingTip()) return billView_->tipBillView();
  return nullptr;
}

void KVValidatedBillViewController::deleteBackward() { billView_->deleteBackward(); }

// The field typed in is kept in sight over the keyboard: a new one lays the screen out again.
void KVValidatedBillViewController::willEditTotalBill(KVBillAddView&) {
  showKeyboard(true);
  view()->setNeedsLayout();
}

void KVValidatedBillViewController::willEditTipBill(KVBillAddView&) {
  showKeyboard(true);
  view()->setNeedsLayout();
}
