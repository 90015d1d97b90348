#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/DomainError.h"
#include "platform/services/MailComposer.h"
#include "Source/shell/module/KVViewController.h"

namespace ui {
class Button;
class Label;
class TextView;
}  // namespace ui

// The support mail's composer: one recipient, a subject and a plain-text body the user can still
// edit, with Cancel and Send. Send writes the message through the platform's mail composer (the
// outbox) and waits for the mail program's answer: "sent" when it took the message, "saved" when
// only the outbox file holds it. Finishing closes the composer, then calls the completion with
// the result, the error when the message could not be written, and the file of a saved message.
class KVSupportMailComposeViewController : public KVViewController {
 public:
  using Completion = std::function<void(services::MailComposeResult, std::optional<foundation::DomainError>,
                                        std::optional<std::filesystem::path> savedFile)>;

  // Yes when mail can be sent; otherwise an alert shows the country's support address.
  static bool canSendMailCheck();
  // A composer for the support address of the application country, or none (with an alert)
  // when that country has no support address.
  static std::shared_ptr<KVSupportMailComposeViewController> supportMailComposeViewControllerSubject(
      const std::string& subject, const std::optional<std::string>& merchantId,
      const std::optional<std::string>& merchantName, const std::optional<std::string>& body, Completion completion);
  // The fixed part of the body, after the typed text.
  static std::string supportBodyMerchantId(const std::optional<std::string>& merchantId,
                                           const std::optional<std::string>& merchantName);
  // The subject with the merchant: " (name/id)", " (id)" or nothing.
  static std::string supportSubject(const std::string& subject, const std::optional<std::string>& merchantId,
                                    const std::optional<std::string>& merchantName);

  const services::MailMessage& message() const { return message_; }
  void setMessage(services::MailMessage message) { message_ = std::move(message); }
  void setCompletion(Completion completion) { completion_ = std::move(completion); }

  void didTapSend();
  void didTapCancel();
  // Closes the composer, then reports (what the user's choice ends in).
  void finishWithResult(services::MailComposeResult result, std::optional<foundation::DomainError> error,
                        std::optional<std::filesystem::path> savedFile = std::nullopt);

  void loadView() override;
  void viewDidLayoutSubviews() override;
  bool prefersFloatingActionViewHidden() const override { return true; }

 private:
  services::MailMessage message_;
  Completion completion_;
  bool sending_ = false;
  bool finished_ = false;
  std::shared_ptr<ui::View> bar_;
  std::shared_ptr<ui::Button> cancel_, send_;
  std::shared_ptr<ui::Label> title_, to_, subject_;
  std::shared_ptr<ui::TextView> body_;
};
