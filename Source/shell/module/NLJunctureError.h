#pragma once

#include "platform/foundation/DomainError.h"

// The errors a segue preparation or an opening by identifier reports, of the domain
// "kJunctureErrorDomain", without user info.
class NLJunctureError {
 public:
  static constexpr const char* kDomain = "kJunctureErrorDomain";
  static foundation::DomainError undefinedError() { return foundation::DomainError(kDomain, 0); }
  static foundation::DomainError validViewControllerNotFoundError() { return foundation::DomainError(kDomain, 1); }
};
