#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/DomainError.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"

namespace net {
class DataTask;
class Session;
}  // namespace net

namespace services {

// The device's push service. Registration answers with the device token (random bytes made once
// and kept in the settings folder) or, without a push host, the "unavailable" failure 3010. Once
// registered, the service holds the device's stream open on the push host (HTTPS long polls,
// the same trust rules as every request), reconnects with a growing pause after a failure, and
// hands each payload to the payload handler. Every handler runs on the main queue.
class PushService {
 public:
  static constexpr const char* kErrorDomain = "PushServiceErrorDomain";
  static constexpr long kUnavailableErrorCode = 3010;
  // Badge, sound and alert.
  static constexpr unsigned kTypeBadge = 1;
  static constexpr unsigned kTypeSound = 2;
  static constexpr unsigned kTypeAlert = 4;
  static constexpr std::size_t kTokenLength = 32;
  static constexpr const char* kTokenFileName = "push-device-token";
  // The token file holds one line of hex; anything larger is no token of ours.
  static constexpr std::size_t kMaximumTokenFileBytes = 4096;
  // Pauses before a reconnection: doubling from the first to the last.
  static constexpr double kFirstBackoff = 1.0;
  static constexpr double kMaxBackoff = 60.0;
  // How long one poll may stay open (the host answers sooner).
  static constexpr double kPollTimeout = 60.0;
  // The most one poll's answer may hold.
  static constexpr std::size_t kMaximumAnswerBytes = 1u << 20;

  using TokenHandler = std::function<void(const std::vector<unsigned char>& token)>;
  using FailureHandler = std::function<void(const foundation::DomainError& error)>;
  using PayloadHandler = std::function<void(const foundation::Json& payload)>;

  static PushService& shared();

  // The push host ("https://127.0.0.1:8443/"); none: no push service on this machine.
  void setPushHost(std::optional<std::string> baseURL);
  const std::optional<std::string>& pushHost() const { return host_; }
  // Where the token file lives; none: the user defaults' settings folder.
  void setTokenFolder(std::optional<std::filesystem::path> folder) { tokenFolder_ = std::move(folder); }

  void setHandlers(TokenHandler onToken, FailureHandler onFailure, PayloadHandler onPayload);

  // The kinds of alerts the user allows (recorded; the desktop has no permission prompt).
  void registerUserNotificationSettings(unsigned types) { types_ = types; }
  unsigned userNotificationTypes() const { return types_; }

  // Answers on a later pass of the main queue through the token or the failure handler; on
  // success the stream opens.
  void registerForRemoteNotifications();
  bool isRegistered() const { return token_.has_value(); }

  // The token as the platform prints token data: "<a1b2c3d4 e5f60718 ...>".
  static std::string tokenDescription(const std::vector<unsigned char>& token);
  // The token as lower-case hexadecimal digits (the stream's name on the host).
  static std::string hexToken(const std::vector<unsigned char>& token);

  // A payload handed on as if it came through the stream (tests, developer tools).
  void deliver(const foundation::Json& payload);

  // Stream state, for tests and diagnostics.
  bool isPolling() const;
  int connectionFailures() const { return failures_; }
  double nextBackoff() const { return backoff_; }
  // The pause before the next poll after answers that brought nothing new at once (0: none).
  double idlePause() const { return idlePause_; }
  std::uint64_t lastEventSequence() const { return lastSequence_; }

  // Closes the stream; a later registration opens it again.
  void stop();
  // Back to the start: no token in memory, no handlers, no host, stream closed (tests).
  void reset();

 private:
  PushService();
  std::filesystem::path tokenFile() const;
  std::optional<std::vector<unsigned char>> loadOrMakeToken();
  void poll();
  void scheduleReconnect();
  void handlePollAnswer(std::uint64_t generation, const std::optional<foundation::Json>& object,
                        const std::optional<foundation::DomainError>& error);

  std::optional<std::string> host_;
  std::optional<std::filesystem::path> tokenFolder_;
  TokenHandler onToken_;
  FailureHandler onFailure_;
  PayloadHandler onPayload_;
  unsigned types_ = 0;
  std::optional<std::vector<unsigned char>> token_;
  std::shared_ptr<net::Session> session_;
  std::shared_ptr<net::DataTask> task_;
  foundation::WorkHandle reconnect_;
  std::uint64_t generation_ = 0;
  std::uint64_t lastSequence_ = 0;
  int failures_ = 0;
  double backoff_ = kFirstBackoff;
  double idlePause_ = 0;
  double pollStarted_ = 0;
};

}  // namespace services
