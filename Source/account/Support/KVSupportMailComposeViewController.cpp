/*
 * Builds and runs the support mail screen, from the address lookup to the reported result. The
 * factory finds the country's support address, joins recipient, subject and body into one message
 * and hands it over with a completion before the view loads, since loadView copies that message
 * into its labels and text view. Send takes the edited body back and waits for the mail composer's
 * answer, while Cancel skips sending. Both end in finishWithResult, which closes the screen and
 * reports once. The sending_ and finished_ flags keep a second tap from starting another round.
 */
#include "Source/account/Support/KVSupportMailComposeViewController.h"

#include "Source/account/Support/UIDeviceSupportInfo.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSBundleRedemption.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/SystemInfo.h"
#include "platform/foundation/Uuid.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

namespace {

// Walks from the configuration to its country to the address; a missing link at either step gives
// no address. An empty address is turned into none as well, so callers need to test only for
// presence.
std::optional<std::string> supportAddress() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto country = configuration ? configuration->appCountry() : nullptr;
  auto address = country ? country->supportEmail() : std::nullopt;
  if (address && address->empty()) return std::nullopt;
  return address;
}

// An empty string counts as not given, the same as no value, so the subject and body do not show
// empty brackets or a bare slash.
bool given(const std::optional<std::string>& text) { return text && !text->empty(); }

constexpr double kBarHeight = 56;

}  // namespace

// The alert's text is the bare address, or empty when the country has none. A missing address does
// not make this check fail; the factory below tests for that separately.
bool KVSupportMailComposeViewController::canSendMailCheck() {
  if (services::MailComposer::shared().canSendMail()) return true;
  Alert::showAlertWithTitle(KVLocalizedString("settings_settings_support_email"), supportAddress().value_or(""),
                            KVLocalizedString("general_general_dismiss"));
  return false;
}

// The id decides, and a name without an id is dropped. With subject "Help", id "42" and name
// "Cafe" the result is "Help (Cafe/42)", with the id alone "Help (42)", and with the name alone
// plain "Help".
std::string KVSupportMailComposeViewController::supportSubject(const std::string& subject,
                                                               const std::optional<std::string>& merchantId,
                                                               const std::optional<std::string>& merchantName) {
  if (given(merchantId) && given(merchantName)) return subject + KVFormat::format(" (%@/%@)", {*merchantName, *merchantId});
  if (given(merchantId)) return subject + KVFormat::format(" (%@)", {*merchantId});
  return subject;
}

// The opening text is localized, but the labels after it are fixed English and read the same in
// each language. The merchant line follows the subject's rule and is left out without an id.
std::string KVSupportMailComposeViewController::supportBodyMerchantId(const std::optional<std::string>& merchantId,
                                                                     const std::optional<std::string>& merchantName) {
  std::string body = KVLocalizedString("settings_settings_support_email_message");
  // Names the system the application runs on ("Linux Merchant App").
  body += KVFormat::format("%@ Merchant App\n", {foundation::SystemInfo::systemName()});
  if (given(merchantId) && given(merchantName)) {
    body += KVFormat::format("Merchant: %@/%@\n", {*merchantName, *merchantId});
  } else if (given(merchantId)) {
    body += KVFormat::format("Merchant: %@\n", {*merchantId});
  }
  const auto languages = foundation::Locale::preferredLanguages();
  // The first preferred language is the one reported. Calling front() on an empty list is
  // undefined, so an empty list leaves the line blank after its label.
  body += KVFormat::format("Language: %@\n", {languages.empty() ? std::string() : languages.front()});
  body += KVFormat::format("App Version: %@\n", {NSBundleRedemption::humanVersion()});
  body += KVFormat::format("Device ID: %@\n", {foundation::Uuid::vendorIdentifier()});
  body += UIDeviceSupportInfo::formattedSupportInfo();
  return body;
}

std::shared_ptr<KVSupportMailComposeViewController> KVSupportMailComposeViewController::supportMailComposeViewControllerSubject(
    const std::string& subject, const std::optional<std::string>& merchantId,
    const std::optional<std::string>& merchantName, const std::optional<std::string>& body, Completion completion) {
  // The address is settled before anything is built, so a caller gets either a composer with a
  // recipient or null. With null the completion is not called.
  const auto address = supportAddress();
  if (!address) {
    Alert::showAlertWithTitle(KVLocalizedString("settings_settings_support_email_none"),
                              KVLocalizedString("login_login_error_need_country_for_support"),
                              KVLocalizedString("general_general_dismiss"));
    return nullptr;
  }
  auto composer = std::make_shared<KVSupportMailComposeViewController>();
  // The typed text runs straight into the fixed part with no separator added here, so any gap
  // between them must come from the localized opening.
  composer->setMessage({*address, supportSubject(subject, merchantId, merchantName),
                        body.value_or("") + supportBodyMerchantId(merchantId, merchantName)});
  composer->setCompletion(std::move(completion));
  return composer;
}

void KVSupportMailComposeViewController::loadView() {
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 375, 667));
  root->setBackgroundColor(ui::Color::white());
  setView(root);

  bar_ = std::make_shared<ui::View>();
  bar_->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  root->addSubview(bar_);
  // The handlers hold the controller weakly because it owns the bar, the bar its buttons and the
  // buttons their handlers. A strong pointer would close that ring and keep the composer alive.
  std::weak_ptr<KVSupportMailComposeViewController> weak =
      sharedAs<KVSupportMailComposeViewController>();
  auto button = [&](const std::string& title, const std::string& id, void (KVSupportMailComposeViewController::*m)()) {
    auto b = ui::Button::create(ui::ButtonType::System);
    b->setTitle(title);
    b->setTitleColor(UIColorMerchant::MTKolvaneGreenColor());
    b->setTitleColor(UIColorMerchant::MTLightGrayColor(), ui::ControlState::Disabled);
    b->setAccessibilityIdentifier(id);
    b->addTarget(
        nullptr, [weak, m](ui::Control&) {
          if (auto self = weak.lock()) ((*self).*m)();
        },
        ui::ControlEvent::TouchUpInside);
    bar_->addSubview(b);
    return b;
  };
  cancel_ = button(KVLocalizedString("mail_compose_cancel"), "mail_cancel", &KVSupportMailComposeViewController::didTapCancel);
  send_ = button(KVLocalizedString("mail_compose_send"), "mail_send", &KVSupportMailComposeViewController::didTapSend);
  title_ = std::make_shared<ui::Label>();
  title_->setText(KVLocalizedString("mail_compose_title"));
  title_->setFont(UIFontRedemption1::MTSemiBoldFontWithSize(17));
  title_->setTextAlignment(ui::TextAlignment::Center);
  bar_->addSubview(title_);

  auto line = [&](const std::string& text, const std::string& id) {
    auto l = std::make_shared<ui::Label>();
    l->setText(text);
    l->setFont(UIFontRedemption1::MTRegularFontWithSize(15));
    l->setTextColor(UIColorMerchant::MTDarkGrayColor());
    l->setAccessibilityIdentifier(id);
    root->addSubview(l);
    return l;
  };
  // The labels copy message_ as it stands now, so a later setMessage would not show in them.
  to_ = line(KVLocalizedString("mail_compose_to") + " " + message_.to, "mail_to");
  subject_ = line(KVLocalizedString("mail_compose_subject") + " " + message_.subject, "mail_subject");
  subject_->setNumberOfLines(2);
  body_ = std::make_shared<ui::TextView>();
  body_->setText(message_.body);
  body_->setFont(UIFontRedemption1::MTRegularFontWithSize(15));
  body_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  body_->setTextContainerInset({10, 12, 10, 12});
  body_->setAccessibilityIdentifier("mail_body");
  root->addSubview(body_);
}

// Stacks fixed rows from the top and gives the body what is left. On a 375 by 667 view with a
// status bar of 20, the bar is 76 high, the title 175 wide, and the body starts at 168 and is 495
// high, ending 4 above the bottom. The zero floors keep title and body from negative sizes in a
// small view.
void KVSupportMailComposeViewController::viewDidLayoutSubviews() {
  auto root = view();
  const double w = root->bounds().size.width;
  const double h = root->bounds().size.height;
  // The bar starts below the status bar.
  const double top = ui::Application::shared().statusBarFrame().size.height;
  bar_->setFrame(ui::Rect(0, 0, w, top + kBarHeight));
  cancel_->setFrame(ui::Rect(8, top + 8, 90, kBarHeight - 16));
  send_->setFrame(ui::Rect(w - 98, top + 8, 90, kBarHeight - 16));
  title_->setFrame(ui::Rect(100, top + 8, std::max(0.0, w - 200), kBarHeight - 16));
  const double y = top + kBarHeight;
  to_->setFrame(ui::Rect(16, y + 8, w - 32, 28));
  subject_->setFrame(ui::Rect(16, y + 40, w - 32, 44));
  body_->setFrame(ui::Rect(4, y + 92, w - 8, std::max(0.0, h - y - 96)));
}

void KVSupportMailComposeViewController::didTapSend() {
  // The mail is written once: a second click or press while the mail program is asked, or while
  // the composer goes away, writes nothing.
  if (sending_ || finished_) return;
  // The flag is not cleared again: each kind of answer ends in finishWithResult, so one composer
  // sends at most once.
  sending_ = true;
  send_->setEnabled(false);
  cancel_->setEnabled(false);
  // Only the body is read back, as the recipient and subject are labels the user cannot edit.
  if (body_) message_.body = body_->text();
  std::weak_ptr<KVSupportMailComposeViewController> weak = sharedAs<KVSupportMailComposeViewController>();
  // The answer may come after the composer is gone. The weak pointer then drops it, and the
  // completion is not called.
  services::MailComposer::shared().send(message_, [weak](foundation::Result<services::MailDelivery> delivered) {
    auto self = weak.lock();
    if (!self) return;
    // Failure is tested first because a delivery can be read from the result only when it is ok.
    if (!delivered.ok()) {
      self->finishWithResult(services::MailComposeResult::Failed,
                             foundation::DomainError("mail", 1, delivered.error().message));
    } else if (delivered->takenByMailProgram) {
      self->finishWithResult(services::MailComposeResult::Sent, std::nullopt);
    } else {
      self->finishWithResult(services::MailComposeResult::Saved, std::nullopt, delivered->file);
    }
  });
}

void KVSupportMailComposeViewController::didTapCancel() {
  // Ignored while a mail is on its way, so that Cancelled is not reported for a message that may
  // already be written.
  if (sending_ || finished_) return;
  finishWithResult(services::MailComposeResult::Cancelled, std::nullopt);
}

void KVSupportMailComposeViewController::finishWithResult(services::MailComposeResult result,
                                                          std::optional<foundation::DomainError> error,
                                                          std::optional<std::filesystem::path> savedFile) {
  // The first result wins; a later call changes nothing.
  if (finished_) return;
  finished_ = true;
  // Moved out of the member, so the composer lets go of whatever the completion captured.
  auto completion = std::move(completion_);
  completion_ = {};
  // The callback shares ownership of the composer through keep, so the composer outlives its own
  // dismissal even if its presenter drops it first.
  auto keep = sharedAs<ui::ViewController>();
  dismiss(true, [keep, completion, result, error, savedFile] {
    if (completion) completion(result, error, savedFile);
  });
}
