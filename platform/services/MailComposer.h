#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Result.h"

namespace services {

// A plain-text message to one recipient.
struct MailMessage {
  std::string to;
  std::string subject;
  std::string body;
};

// What became of a composed message, as the composer reports it.
enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

// Where a message went: its file in the outbox, and whether a mail program took it as well.
struct MailDelivery {
  std::filesystem::path file;
  bool takenByMailProgram = false;
};

// The mail composer of this platform: "sending" writes the message as an RFC 5322 file into the
// outbox folder of the settings folder and then hands a mailto: link to the desktop's mail
// program, when one is set. Main thread only.
class MailComposer {
 public:
  // Called once with whether the mail program took the link.
  using HandoffEnded = std::function<void(bool taken)>;
  // Hands the link on; calls `ended` once the outcome is known, from any thread.
  using DesktopHandoff = std::function<void(const std::string& mailtoURL, HandoffEnded ended)>;
  using SendCompletion = std::function<void(foundation::Result<MailDelivery>)>;

  static MailComposer& shared();

  // "<settings folder>/outbox".
  static std::filesystem::path outboxDirectory();
  // The outbox of the given settings folder.
  static std::filesystem::path outboxDirectory(const std::filesystem::path& settingsDirectory);
  // True when the outbox folder exists or can be made, and can be written.
  bool canSendMail() const;
  // Tests force the answer; nothing goes back to asking the folder.
  void setCanSendMailOverride(std::optional<bool> canSend) { canSendOverride_ = canSend; }

  // Writes the message; the file's path, or why it could not be written.
  foundation::Result<std::filesystem::path> write(const MailMessage& message);
  // Writes the message, then hands it to the mail program. `completion` runs once on the main
  // queue, never inside the call, when the hand-off has ended (at once without a hand-off, or when
  // the file could not be written).
  void send(const MailMessage& message, SendCompletion completion);

  // The message as an RFC 5322 text (CRLF line ends, UTF-8 body, encoded subject). Line breaks
  // in the recipient or subject are dropped so that neither can add a header.
  static std::string rfc5322(const MailMessage& message, const std::string& messageId, const std::string& date);
  // "mailto:<to>?subject=...&body=..." with every part percent-encoded.
  static std::string mailtoURL(const MailMessage& message);

  void setDesktopHandoff(DesktopHandoff handoff) { handoff_ = std::move(handoff); }

  // Back to asking the folder, no handoff (tests).
  void reset();

 private:
  std::optional<bool> canSendOverride_;
  DesktopHandoff handoff_;
};

}  // namespace services
