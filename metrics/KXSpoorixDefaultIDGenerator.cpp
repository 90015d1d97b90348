/*
 * Hands out identifiers as lower-case text. Nothing is kept between calls, so a caller that needs
 * one id in two places must hold on to the returned string.
 */
#include "metrics/KXSpoorixDefaultIDGenerator.h"

#include <algorithm>
#include <cctype>

#include "metrics/KXDeviceFacts.h"
#include "platform/foundation/Uuid.h"

namespace {
std::string newID() { return foundation::Uuid::random().lowercaseString(); }
}  // namespace

std::string KXSpoorixDefaultIDGenerator::eventID() { return newID(); }

std::string KXSpoorixDefaultIDGenerator::trackingInitPageIdWithPageType(const std::string&) {
  // The page type plays no part: two calls with the same type give two different ids.
  return randomID();
}

std::string KXSpoorixDefaultIDGenerator::trackingInitPageId() { return newID(); }

std::string KXSpoorixDefaultIDGenerator::sessionID() { return newID(); }

std::string KXSpoorixDefaultIDGenerator::randomID() { return newID(); }

std::string KXSpoorixDefaultIDGenerator::deviceID() {
  std::string id = KXDeviceFacts::values()->vendorIdentifier;
  // Takes unsigned char because std::tolower has undefined behaviour for negative char values.
  std::transform(id.begin(), id.end(), id.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return id;
}
