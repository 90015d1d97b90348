#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/Json.h"

namespace foundation {

// The platform's error value: a domain and a code, the texts a screen shows (a description,
// used as an alert's title, and a failure reason, used as its message), the error that caused
// this one, and extra information such as an HTTP status or a response body. Errors are values;
// copies share the underlying error.
class DomainError {
 public:
  DomainError() = default;
  DomainError(std::string domain, long code,
              std::optional<std::string> description = std::nullopt,
              std::optional<std::string> failureReason = std::nullopt,
              std::shared_ptr<const DomainError> underlyingError = nullptr,
              Json userInfo = Json::object())
      : domain_(std::move(domain)),
        code_(code),
        description_(std::move(description)),
        failureReason_(std::move(failureReason)),
        underlying_(std::move(underlyingError)),
        userInfo_(std::move(userInfo)) {}
  virtual ~DomainError() = default;

  const std::string& domain() const { return domain_; }
  long code() const { return code_; }

  // The description the error was made with, or nothing.
  const std::optional<std::string>& errorDescription() const { return description_; }
  // Never empty-handed: the description, else the generic text naming domain and code.
  std::string localizedDescription() const {
    if (description_) return *description_;
    return "The operation couldn\u2019t be completed. (" + domain_ + " error " +
           std::to_string(code_) + ".)";
  }
  const std::optional<std::string>& localizedFailureReason() const { return failureReason_; }
  const std::shared_ptr<const DomainError>& underlyingError() const { return underlying_; }

  // Extra values (for example "status" and "body" of an HTTP failure).
  const Json& userInfo() const { return userInfo_; }
  void setUserInfo(Json userInfo) { userInfo_ = std::move(userInfo); }

  // Shares a copy of this error, to hang it under another one.
  std::shared_ptr<const DomainError> shared() const {
    return std::make_shared<const DomainError>(*this);
  }

 private:
  std::string domain_;
  long code_ = 0;
  std::optional<std::string> description_;
  std::optional<std::string> failureReason_;
  std::shared_ptr<const DomainError> underlying_;
  Json userInfo_ = Json::object();
};

}  // namespace foundation
