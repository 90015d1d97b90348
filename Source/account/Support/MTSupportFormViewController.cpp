/*
 * Puts the write-message pop-up on the opening screen and passes its buttons on to the presenter.
 * This controller joins that screen as a child with an empty view, while the pop-up does the
 * showing and reports back as its delegate's caller. Send and Cancel are tracked first, then go to
 * the presenter, which answers through presentModuleViewController or dismissSupportForm.
 */
#include "Source/account/Support/MTSupportFormViewController.h"

#include "Source/account/Support/KVSupportMailComposeViewController.h"
#include "Source/account/Support/MTSupportFormPresenter.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/tracking/Tracking.h"

std::shared_ptr<MTSupportFormViewController> MTSupportFormViewController::supportForm() {
  if (!KVSupportMailComposeViewController::canSendMailCheck()) return nullptr;
  return std::make_shared<MTSupportFormViewController>();
}

// The cast gives null when there is no presenter or one of another type; a button tap is then
// tracked and nothing more.
std::shared_ptr<MTSupportFormPresenter> MTSupportFormViewController::formPresenter() const {
  return std::dynamic_pointer_cast<MTSupportFormPresenter>(modulePresenter());
}

void MTSupportFormViewController::loadView() {
  // The form has no view of its own to show: the pop-up covers the screen it opens from.
  setView(std::make_shared<ui::View>(ui::Rect(0, 0, 0, 0)));
}

void MTSupportFormViewController::showSupportFormFrom(const std::shared_ptr<ui::ViewController>& from) {
  if (!from) return;
  // Made on the first showing and reused on later ones.
  if (!popup_) {
    popup_ = MTWriteMessagePopupViewController::initWithTitle(
        KVLocalizedString("settings_settings_support_email"), KVLocalizedString("login_contact_support"),
        KVLocalizedString("general_general_dismiss"), KVLocalizedString("support_form_send_email"));
    popup_->setDelegate(sharedAs<MTWriteMessagePopupViewControllerDelegate>());
  }
  from->addChildViewController(sharedAs<ui::ViewController>());
  didMoveToParentViewController(from);
  popup_->presentAsSubviewFromViewController(from, true);
  // The pop-up does not get its appearance from its parent: it is told here.
  popup_->beginAppearanceTransition(true, true);
  popup_->endAppearanceTransition();
}

// Leaving the parent may release the last other reference, so keep holds the form to the end. The
// completion runs before this method returns, so an alert it shows can appear while the pop-up is
// still fading.
void MTSupportFormViewController::dismissSupportForm(std::function<void()> completion) {
  // The form leaves its parent at once; the pop-up fades out on its own.
  auto keep = sharedAs<ui::ViewController>();
  if (popup_) popup_->dismissSubview(true);
  willMoveToParentViewController(nullptr);
  removeFromParentViewController();
  if (completion) completion();
}

void MTSupportFormViewController::presentModuleViewController(const std::shared_ptr<ui::ViewController>& controller) {
  // Before the first showing there is no pop-up, and the call does nothing.
  if (popup_) popup_->present(controller, true);
}

void MTSupportFormViewController::writeMessagePopupViewControllerDidPressActionButtonWithMessage(
    MTWriteMessagePopupViewController&, const std::string& message) {
  Tracking::SXTrackClick("contact_support", "send");
  if (auto p = formPresenter()) p->eventSendSupportText(message);
}

void MTSupportFormViewController::writeMessagePopupViewControllerDidPressCancelButtonWithMessage(
    MTWriteMessagePopupViewController&, const std::string&) {
  Tracking::SXTrackClick("contact_support", "cancel");
  if (auto p = formPresenter()) p->eventCancelSupport();
}
