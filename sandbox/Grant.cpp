/*
 * A user may act for a merchant only when an object in the user's "merchants" array has the same
 * non-empty id text; malformed or missing data on either side means no.
 */
#include "sandbox/Grant.h"

#include "sandbox/DemoData.h"

namespace sandbox {

bool Grant::allowsMerchant(const foundation::Json& merchant) const {
  if (!merchant.is_object()) return false;
  const std::string id = merchant.contains("id") ? idText(merchant["id"]) : std::string();
  auto list = user.find("merchants");
  if (id.empty() || list == user.end() || !list->is_array()) return false;
  for (const auto& membership : *list) {
    if (membership.is_object() && membership.contains("id") && idText(membership["id"]) == id) return true;
  }
  return false;
}

}  // namespace sandbox
