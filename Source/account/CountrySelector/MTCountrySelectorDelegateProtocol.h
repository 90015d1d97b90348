#pragma once

#include <string>

// Told which country the user chose in the country selector (the login presenter).
class MTCountrySelectorDelegateProtocol {
 public:
  virtual ~MTCountrySelectorDelegateProtocol() = default;
  virtual void didSelectCountryWithIdentifier(const std::string& identifier) = 0;
};
