#pragma once

#include <optional>
#include <string>

// Stops the use of the application in one country: a logged-in user whose application
// country's API code is "IL" gets an alert whose only action opens the application's page in
// that country's store and logs the user out.
class KVCountryBlocker {
 public:
  static constexpr const char* kBlockedAPICountryCode = "IL";

  // True when it has just put the blocking alert up (presented, or first in line behind the alert
  // or pop-up that is up); false when no block applies or that alert is up already.
  static bool blockILCountry();

  // The store page of the blocked country: the information dictionary's
  // "KVBlockedCountryStoreLink" (build configuration).
  static std::optional<std::string> storeLink();
};
