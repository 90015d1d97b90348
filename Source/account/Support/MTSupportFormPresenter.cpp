/*
 * Leads the support form from opening to the mail's outcome. presentViewFromViewController stores
 * the subject and merchant and shows the form that suits the device. The typed text comes back
 * through eventSendSupportText, which joins it with the stored values in a mail composer shown
 * over the form. The composer's completion leads to mailFinished, which keeps the form open on an
 * error and otherwise closes it, with an alert if there is something to tell.
 */
#include "Source/account/Support/MTSupportFormPresenter.h"

#include "Source/account/Support/KVSupportFormViewController.h"
#include "Source/account/Support/KVSupportMailComposeViewController.h"
#include "Source/account/Support/MTSupportFormViewController.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"

void MTSupportFormPresenter::registerModule() {
  MTRouterModules::registerPresenterClass("MTSupportFormPresenter",
                                          [] { return MTSupportFormPresenter::presenterWithConfiguredDependencies(); });
}

void MTSupportFormPresenter::presentViewFromViewController(const std::shared_ptr<ui::ViewController>& from,
                                                           const std::string& subject,
                                                           const std::optional<std::string>& merchantId,
                                                           const std::optional<std::string>& merchantName) {
  // Kept here because the composer is built only later, when the user sends.
  subject_ = subject;
  merchantId_ = merchantId;
  merchantName_ = merchantName;
  std::shared_ptr<ui::ViewController> form;
  if (ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Pad) {
    form = MTSupportFormViewController::supportForm();
  } else {
    form = KVSupportFormViewController::supportForm();
  }
  // Null means that mail cannot be sent, and the check behind supportForm has already shown its
  // alert.
  if (!form) return;
  // The form must be linked before the next line, which shows it through view().
  configureDependenciesForView(form);
  if (auto v = view()) v->showSupportFormFrom(from);
}

void MTSupportFormPresenter::eventCancelSupport() {
  if (auto v = view()) v->dismissSupportForm();
}

void MTSupportFormPresenter::eventSendSupportText(const std::optional<std::string>& text) {
  // Weak, so that an open composer does not keep the presenter alive. If the presenter is gone,
  // the result is dropped.
  std::weak_ptr<MTSupportFormPresenter> weak = std::static_pointer_cast<MTSupportFormPresenter>(shared_from_this());
  auto composer = KVSupportMailComposeViewController::supportMailComposeViewControllerSubject(
      subject_, merchantId_, merchantName_, text,
      [weak](services::MailComposeResult result, std::optional<foundation::DomainError> error,
             std::optional<std::filesystem::path> savedFile) {
        if (auto self = weak.lock()) self->mailFinished(result, error, savedFile);
      });
  // The factory has already explained the missing address in an alert, and the form stays open
  // with its text.
  if (!composer) return;
  if (auto v = view()) v->presentModuleViewController(composer);
}

void MTSupportFormPresenter::mailFinished(services::MailComposeResult result,
                                          const std::optional<foundation::DomainError>& error,
                                          const std::optional<std::filesystem::path>& savedFile) {
  if (error) {
    foundation::Log::warning("The support mail was not sent: ", error->localizedDescription());
    return;
  }
  auto v = view();
  if (!v) return;
  // The alert comes once the form is gone, so that closing the form does not take it along. A
  // message that only reached the outbox is not called sent: the alert says where it is.
  std::optional<std::string> title, message;
  // A cancelled mail matches neither case, so title and then stay empty and the form closes
  // without an alert.
  if (result == services::MailComposeResult::Sent) {
    title = KVLocalizedString("settings_settings_support_email_sent");
  } else if (result == services::MailComposeResult::Saved && savedFile) {
    title = KVLocalizedString("settings_settings_support_email_not_sent");
    message = KVLocalizedFormat("settings_settings_support_email_saved", {savedFile->string()});
  }
  std::function<void()> then;
  if (title) {
    then = [title = *title, message] {
      // The screen under the form may take the typing again as it shows (the login's e-mail
      // field): its keyboard would cover the alert's button, so the field lets go first.
      if (auto responder = ui::Application::shared().firstResponder()) responder->resignFirstResponder();
      Alert::showAlertWithTitle(title, message, KVLocalizedString("general_general_dismiss"));
    };
  }
  v->dismissSupportForm(then);
}
