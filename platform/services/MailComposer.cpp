/*
 * Turns a composed message into a mail file in the outbox folder and, when a hand-off is set,
 * passes it on as a mailto: link. The file comes first: send() calls write(), which formats the
 * text with rfc5322() and moves the finished file into place, and the link goes out only after
 * that succeeded. Outcomes travel back through the main run loop, so a caller's completion runs
 * after send() has returned. The file-local helpers prepare header values, body line ends and the
 * date. The composer itself keeps only the test override and the hand-off between calls.
 */
#include "platform/services/MailComposer.h"

#include <unistd.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <fstream>
#include <system_error>

#include "platform/foundation/Date.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"

namespace services {

namespace {

// A header ends at its line break, so a value must not carry one: "Hi\r\nBcc: x" becomes "HiBcc:
// x" and stays a single header.
std::string withoutLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

// The loop variable is unsigned on purpose: where plain char is signed, bytes from 0x80 up would
// be negative and the comparison would not catch them.
bool isAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Three bytes become four letters of six bits each. The unsigned casts keep bytes from 0x80 up
// from sign-extending over their neighbours. Writing the bound as i + 2 < size avoids the
// wrap-around that size - 2 would have on short or empty input.
std::string base64(const std::string& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes left over are padded with zero bits, and "=" fills the group to four letters.
  // "Hi" is 0x4869, which gives the values 18, 6 and 36, so "SGk=".
  if (i + 1 == bytes.size()) {
    const unsigned v = (unsigned char)bytes[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Body lines end in CRLF, whatever they ended in.
std::string crlf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // Skips the "\n" of a pair so that it counts as one line end: "a\r\n\nb" becomes
      // "a\r\n\r\nb", with the empty line kept.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Day and month names come from fixed English tables, since the mail format wants them whatever
// the locale. The time is broken down in UTC, which is why the zone is a constant. Fractions of a
// second are cut off; 0 gives "Thu, 1 Jan 1970 00:00:00 +0000".
std::string rfc5322Date(double secondsSince1970) {
  const std::time_t t = static_cast<std::time_t>(secondsSince1970);
  std::tm utc{};
  gmtime_r(&t, &utc);
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  auto two = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  return std::string(kDays[utc.tm_wday]) + ", " + std::to_string(utc.tm_mday) + " " + kMonths[utc.tm_mon] + " " +
         std::to_string(utc.tm_year + 1900) + " " + two(utc.tm_hour) + ":" + two(utc.tm_min) + ":" +
         two(utc.tm_sec) + " +0000";
}

}  // namespace

MailComposer& MailComposer::shared() {
  static MailComposer composer;
  return composer;
}

std::filesystem::path MailComposer::outboxDirectory() {
  return outboxDirectory(foundation::UserDefaults::settingsDirectory());
}

std::filesystem::path MailComposer::outboxDirectory(const std::filesystem::path& settingsDirectory) {
  return settingsDirectory / "outbox";
}

// Asking has a side effect: without an override the folder is created if it is missing.
bool MailComposer::canSendMail() const {
  if (canSendOverride_) return *canSendOverride_;
  std::error_code ec;
  const auto dir = outboxDirectory();
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) return false;
  // Adding a file to a folder takes both write and search permission on it.
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

std::string MailComposer::rfc5322(const MailMessage& message, const std::string& messageId, const std::string& date) {
  const std::string subject = withoutLineBreaks(message.subject);
  std::string out;
  out += "To: " + withoutLineBreaks(message.to) + "\r\n";
  // Header text is limited to ASCII, so any other subject goes out as a Base64 encoded word marked
  // as UTF-8.
  out += "Subject: " + (isAscii(subject) ? subject : "=?UTF-8?B?" + base64(subject) + "?=") + "\r\n";
  out += "Date: " + date + "\r\n";
  out += "Message-ID: <" + messageId + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: text/plain; charset=utf-8\r\n";
  out += "Content-Transfer-Encoding: 8bit\r\n";
  // The empty line ends the headers; whatever follows is body.
  out += "\r\n";
  out += crlf(message.body);
  // Ends the text with a line break without doubling one. With an empty body the separator line
  // already ends in CRLF, so nothing is added.
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  return out;
}

std::string MailComposer::mailtoURL(const MailMessage& message) {
  using foundation::PercentEncoding;
  return "mailto:" + PercentEncoding::encodeComponent(withoutLineBreaks(message.to)) +
         "?subject=" + PercentEncoding::encodeComponent(message.subject) +
         "&body=" + PercentEncoding::encodeComponent(message.body);
}

foundation::Result<std::filesystem::path> MailComposer::write(const MailMessage& message) {
  using R = foundation::Result<std::filesystem::path>;
  // Tested after stripping, so a recipient made only of line breaks counts as none. The address is
  // not checked further.
  if (withoutLineBreaks(message.to).empty()) return R::failure("The message has no recipient.");
  const auto dir = outboxDirectory();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return R::failure("The outbox folder cannot be made: " + ec.message());
  const std::string id = foundation::Uuid::random().string();
  const auto path = dir / (id + ".eml");
  // The temporary file sits in the same folder so that the rename stays within one file system. A
  // reader looking for .eml files then does not meet a half-written message.
  const auto tmp = dir / ("." + id + ".tmp");
  {
    std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
    if (!file) return R::failure("The outbox folder cannot be written.");
    file << rfc5322(message, id + "@merchant-companion", rfc5322Date(foundation::Date::now().timeIntervalSince1970()));
    // Pushes buffered bytes out now, so that a full disk shows in the stream's state before the
    // file gets its final name. The enclosing block closes the stream before the rename.
    file.flush();
    if (!file) {
      std::filesystem::remove(tmp, ec);
      return R::failure("The message could not be written.");
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return R::failure("The message could not be written.");
  }
  foundation::Log::info("Mail written to the outbox: ", path.filename().string());
  return path;
}

void MailComposer::send(const MailMessage& message, SendCompletion completion) {
  using R = foundation::Result<MailDelivery>;
  auto written = write(message);
  if (!written.ok()) {
    // Posted rather than called, so the caller sees the same order of events on failure as on
    // success.
    foundation::RunLoop::main().post([completion, error = written.error()] {
      if (completion) completion(R::failure(error.message));
    });
    return;
  }
  const std::filesystem::path file = *written;
  if (!handoff_) {
    // Without a hand-off, a written file is already a success; the flag only says that no mail
    // program has it.
    foundation::RunLoop::main().post([completion, file] {
      if (completion) completion(MailDelivery{file, false});
    });
    return;
  }
  // The hand-off may answer on another thread, or (wrongly) twice: the first answer counts.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  // The callback holds copies and not the composer, so an answer may arrive after reset(). The
  // flag is shared because copies of a std::function must all see the same one.
  handoff_(mailtoURL(message), [completion, file, answered](bool taken) {
    // exchange() returns the previous value, so exactly one caller gets false and goes on, even
    // when two threads answer together.
    if (answered->exchange(true)) return;
    foundation::RunLoop::main().post([completion, file, taken] {
      if (!taken) foundation::Log::warning("No mail program took the message; it stays in the outbox");
      if (completion) completion(MailDelivery{file, taken});
    });
  });
}

void MailComposer::reset() {
  canSendOverride_.reset();
  handoff_ = {};
}

}  // namespace services
