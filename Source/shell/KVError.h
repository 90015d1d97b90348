#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/DomainError.h"

// The application's own error: a code in the application's domain with the title and message
// that a screen shows. Codes with a meaning of their own have their texts in two tables, looked
// up once per process through the localisation manager.
class KVError : public foundation::DomainError {
 public:
  // The back end in use does not offer the operation; nothing was sent.
  static constexpr long kNotOfferedOnThisBackEnd = 19000;
  // No answer says whether the back end took the merchant's action (it may have).
  static constexpr long kOutcomeUnknown = 20000;

  // An error of the application's domain with these texts (no table lookup).
  KVError(long code, std::optional<std::string> title, std::optional<std::string> message,
          std::shared_ptr<const foundation::DomainError> underlyingError = nullptr);

  // The application's error domain (its bundle identifier).
  static std::string errorDomain();

  // The code with `description` as title; no message, no underlying error.
  static KVError errorWithCode(long code, const std::string& description);
  // The code with the texts of the tables.
  static KVError errorWithCode(long code);
  // The code with the texts of the tables; when the code has no message of its own the message
  // is the underlying error's failure reason, else its description, else the general error text
  // (never the generic text that names a domain and a code).
  static KVError errorWithCode(long code, std::shared_ptr<const foundation::DomainError> underlyingError);
  static KVError errorWithCode(long code, std::nullptr_t) { return errorWithCode(code); }
  static KVError errorWithCode(long code, const foundation::DomainError& underlyingError) {
    return errorWithCode(code, underlyingError.shared());
  }

  // The table texts of a code, nothing for a code outside the table (and no message for 8000).
  static std::optional<std::string> defaultTitleForCode(long code);
  static std::optional<std::string> defaultMessageForCode(long code);

  // What an alert shows: the description and the failure reason.
  const std::optional<std::string>& title() const { return errorDescription(); }
  const std::optional<std::string>& message() const { return localizedFailureReason(); }
};
