#pragma once

#include <string>

#include "platform/foundation/Json.h"

namespace sandbox {

// What an access token stands for: the user it was issued to (a copy of the demo data's entry).
struct Grant {
  std::string token;
  foundation::Json user;
  bool expired = false;

  // Whether the user may act for the merchant with this id or UUID.
  bool allowsMerchant(const foundation::Json& merchant) const;
};

}  // namespace sandbox
