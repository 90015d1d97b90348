#pragma once

#include <map>
#include <string>

#include "Source/shell/module/MTError.h"

// The error raised when the login state something needs is incomplete. Its user info is a
// snapshot of that state, so that a log or crash report shows which piece was missing: whether
// a token exists is recorded, the token itself never.
class MissingConfigurationError : public MTError<MissingConfigurationError> {
 public:
  // The class members of the original (the error's own domain follows the module-error rule).
  static constexpr const char* kDomain = "MissingConfigurationError";
  static constexpr long kCode = -1;

  // Code -1, no underlying error, no recovery, the snapshot as user info.
  static MissingConfigurationError configurationError();
  // "context", "contextCount", "accessLevel", "permalink", "mid", "uid", "staffMode", "token".
  static std::map<std::string, std::string> configurationDescription();
};
