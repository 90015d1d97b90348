#pragma once

#include <optional>
#include <string>

// Stops the use of the application in one country: a logged-in user whose application
// country's API code is "IL" gets an alert whose only action opens the application's page in
// that country's store and logs the user out.
//
// The block is decided for a login as soon as its country and business are known (a typed login
// once its account is answered, a stored one as a start restores it), before any screen, manager
// or check asks anything of the marketplace; from then on it holds that login until the login
// ends: the request door stays closed, and nothing is registered for its business. Main thread.
class KVCountryBlocker {
 public:
  static constexpr const char* kBlockedAPICountryCode = "IL";

  // Decides the block for the login of now from its country and, when it applies, closes the
  // request door and puts the alert up. True when it has just put the alert up (presented, or
  // first in line behind the alert or pop-up that is up); false when no block applies or that
  // alert is up already.
  static bool blockILCountry();

  // Whether the block holds the login of now: decided for it, that login has not ended, and its
  // country is still the blocked one.
  static bool applies();

  // Forgets the decision (the block lifted, the blocks forgotten in tests).
  static void forget();

  // The store page of the blocked country: the information dictionary's
  // "KVBlockedCountryStoreLink" (build configuration).
  static std::optional<std::string> storeLink();
};
