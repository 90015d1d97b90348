/*
 * Holds what is known of a user as four independent optional strings, set together by the factory
 * and read-only to callers afterwards.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

// The signed-in user as the login screens see it. The password is never filled from the store.
class MTLoginUserDO {
 public:
  static std::shared_ptr<MTLoginUserDO> loginUserWithIdentifier(std::optional<std::string> identifier,
                                                                std::optional<std::string> email,
                                                                std::optional<std::string> password,
                                                                std::optional<std::string> token);

  // The getters return references into this object, so keep the shared pointer while using them.
  // Test for a value before reading: a missing string differs from an empty one.
  const std::optional<std::string>& identifier() const { return identifier_; }
  const std::optional<std::string>& email() const { return email_; }
  const std::optional<std::string>& password() const { return password_; }
  const std::optional<std::string>& token() const { return token_; }

 private:
  std::optional<std::string> identifier_;
  std::optional<std::string> email_;
  std::optional<std::string> password_;
  std::optional<std::string> token_;
};
