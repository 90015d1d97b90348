#include "platform/services/PushService.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/DataTask.h"
#include "platform/net/Session.h"

namespace services {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::optional<std::vector<unsigned char>> parseHex(const std::string& text) {
  if (text.size() != PushService::kTokenLength * 2) return std::nullopt;
  std::vector<unsigned char> bytes;
  bytes.reserve(PushService::kTokenLength);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<unsigned char>(high * 16 + low));
  }
  return bytes;
}

}  // namespace

PushService& PushService::shared() {
  static PushService service;
  return service;
}

PushService::PushService() = default;

void PushService::setPushHost(std::optional<std::string> baseURL) {
  if (baseURL && !baseURL->empty() && baseURL->back() != '/') *baseURL += '/';
  host_ = std::move(baseURL);
  session_.reset();
}

void PushService::setHandlers(TokenHandler onToken, FailureHandler onFailure, PayloadHandler onPayload) {
  onToken_ = std::move(onToken);
  onFailure_ = std::move(onFailure);
  onPayload_ = std::move(onPayload);
}

std::string PushService::hexToken(const std::vector<unsigned char>& token) {
  std::string text;
  text.reserve(token.size() * 2);
  for (unsigned char byte : token) {
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0f];
  }
  return text;
}

std::string PushService::tokenDescription(const std::vector<unsigned char>& token) {
  // Groups of four bytes, as the phone platform prints its data objects.
  std::string text = "<";
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (i > 0 && i % 4 == 0) text += ' ';
    text += kHexDigits[token[i] >> 4];
    text += kHexDigits[token[i] & 0x0f];
  }
  return text + ">";
}

std::filesystem::path PushService::tokenFile() const {
  const auto folder = tokenFolder_ ? *tokenFolder_ : foundation::UserDefaults::settingsDirectory();
  return folder / kTokenFileName;
}

std::optional<std::vector<unsigned char>> PushService::loadOrMakeToken() {
  const auto path = tokenFile();
  std::error_code ignored;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) {
    // Read at start: a pipe, a device or a large file in its place is refused unread, and a
    // new token takes its place.
    auto stored = foundation::Files::read(path, kMaximumTokenFileBytes);
    if (stored) {
      std::string text = *stored;
      text = text.substr(0, text.find('\n'));
      if (auto token = parseHex(text)) return token;
    } else {
      foundation::Log::warning("Push: the device token file is refused (", stored.error().message,
                               "); a new token replaces it");
    }
  }
  std::random_device random;
  std::vector<unsigned char> token(kTokenLength);
  for (auto& byte : token) byte = static_cast<unsigned char>(random() & 0xff);
  std::filesystem::create_directories(path.parent_path(), ignored);
  // Written beside and renamed over: whatever was in its place is replaced, never written into.
  if (!foundation::Files::writeAtomically(path, hexToken(token) + "\n", S_IRUSR | S_IWUSR)) return std::nullopt;
  return token;
}

void PushService::registerForRemoteNotifications() {
  auto& loop = foundation::RunLoop::main();
  if (!host_) {
    loop.post([this] {
      foundation::DomainError error(kErrorDomain, kUnavailableErrorCode, "Remote notifications are not supported",
                                    "No push service is configured on this machine.");
      if (onFailure_) onFailure_(error);
    });
    return;
  }
  loop.post([this] {
    auto token = loadOrMakeToken();
    if (!token) {
      foundation::DomainError error(kErrorDomain, kUnavailableErrorCode, "Remote notifications are not supported",
                                    "The device token could not be kept in the settings folder.");
      if (onFailure_) onFailure_(error);
      return;
    }
    const bool changed = !token_ || *token_ != *token;
    token_ = std::move(token);
    if (onToken_) onToken_(*token_);
    if (changed || !task_) {
      ++generation_;
      reconnect_.cancel();
      if (task_) task_->cancel();
      task_.reset();
      failures_ = 0;
      backoff_ = kFirstBackoff;
      poll();
    }
  });
}

bool PushService::isPolling() const { return task_ && task_->state() == net::DataTask::State::Running; }

void PushService::poll() {
  if (!host_ || !token_) return;
  if (!session_) session_ = std::make_shared<net::Session>(foundation::Url::parse(*host_));
  const auto url = session_->resolve("push/devices/" + hexToken(*token_) + "/stream?after=" +
                                     std::to_string(lastSequence_));
  if (!url) return;
  net::Request request(url->absoluteString(), "GET");
  request.setTimeoutInterval(kPollTimeout);
  request.setMaximumAnswerBytes(kMaximumAnswerBytes);
  request.setWaitsForEvents(true);
  pollStarted_ = foundation::RunLoop::main().uptime();
  const std::uint64_t generation = generation_;
  task_ = session_->dataTask(std::move(request),
                             [this, generation](const std::shared_ptr<net::DataTask>&, std::shared_ptr<const net::Response>,
                                                std::optional<foundation::Json> object,
                                                std::optional<foundation::DomainError> error) {
                               handlePollAnswer(generation, object, error);
                             });
  task_->resume();
}

namespace {

// An event's sequence number: a whole number from 1 up to what a double still counts exactly;
// anything else (text, a fraction, a negative or absurd number) is no sequence number.
std::optional<std::uint64_t> sequenceOf(const foundation::Json& event) {
  constexpr std::uint64_t kLargest = std::uint64_t{1} << 53;
  const auto found = event.find("seq");
  if (found == event.end()) return std::nullopt;
  std::uint64_t sequence = 0;
  if (found->is_number_unsigned()) {
    sequence = found->get<std::uint64_t>();
  } else if (found->is_number_integer()) {
    const auto value = found->get<std::int64_t>();
    if (value < 0) return std::nullopt;
    sequence = static_cast<std::uint64_t>(value);
  } else {
    return std::nullopt;
  }
  if (sequence == 0 || sequence > kLargest) return std::nullopt;
  return sequence;
}

}  // namespace

void PushService::handlePollAnswer(std::uint64_t generation, const std::optional<foundation::Json>& object,
                                   const std::optional<foundation::DomainError>& error) {
  if (generation != generation_) return;  // stopped or registered anew meanwhile
  task_.reset();
  const auto events = object && object->is_object() ? object->find("events") : foundation::Json::const_iterator{};
  const bool wellFormed = object && object->is_object() && events != object->end() && events->is_array();
  if (error || !wellFormed) {
    ++failures_;
    foundation::Log::info("Push stream interrupted; reconnecting in ", backoff_, " s");
    scheduleReconnect();
    return;
  }
  failures_ = 0;
  backoff_ = kFirstBackoff;
  // The poll asked for what came after the last event seen, so every event of the answer is new,
  // whatever its number: a host that restarted numbers from 1 again, another may jump far ahead.
  // The last one's number is where the next poll starts; an event the answer repeats is shown once.
  bool delivered = false;
  std::set<std::uint64_t> seen;
  for (const auto& event : *events) {
    if (!event.is_object()) continue;
    const auto sequence = sequenceOf(event);
    if (!sequence || !seen.insert(*sequence).second) continue;  // not one, or repeated in this answer
    lastSequence_ = *sequence;
    delivered = true;
    auto payload = event.find("payload");
    if (payload != event.end() && payload->is_object()) deliver(*payload);
    if (generation != generation_) return;  // a handler stopped the stream
  }
  // A host that held the poll open answers the next one at once; one that comes back at once
  // with nothing new is not asked again at once, or the stream would spin.
  const bool heldOpen = foundation::RunLoop::main().uptime() - pollStarted_ >= kFirstBackoff;
  if (delivered || heldOpen) {
    idlePause_ = 0;
    poll();
    return;
  }
  idlePause_ = idlePause_ == 0 ? kFirstBackoff : std::min(idlePause_ * 2, kMaxBackoff);
  const std::uint64_t current = generation_;
  reconnect_ = foundation::RunLoop::main().postAfter(idlePause_, [this, current] {
    if (current == generation_) poll();
  });
}

void PushService::scheduleReconnect() {
  const double pause = backoff_;
  backoff_ = std::min(backoff_ * 2, kMaxBackoff);
  const std::uint64_t generation = generation_;
  reconnect_ = foundation::RunLoop::main().postAfter(pause, [this, generation] {
    if (generation == generation_) poll();
  });
}

void PushService::deliver(const foundation::Json& payload) {
  if (onPayload_) onPayload_(payload);
}

void PushService::stop() {
  ++generation_;
  reconnect_.cancel();
  if (auto task = std::move(task_)) task->cancel();
}

void PushService::reset() {
  stop();
  host_.reset();
  tokenFolder_.reset();
  onToken_ = nullptr;
  onFailure_ = nullptr;
  onPayload_ = nullptr;
  types_ = 0;
  token_.reset();
  session_.reset();
  lastSequence_ = 0;
  idlePause_ = 0;
  failures_ = 0;
  backoff_ = kFirstBackoff;
}

}  // namespace services
