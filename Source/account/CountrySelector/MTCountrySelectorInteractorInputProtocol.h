#pragma once

#include <optional>
#include <vector>

#include "Source/account/CountrySelector/MTCountrySelectorDO.h"

// What the country selector's presenter asks of its interactor.
class MTCountrySelectorInteractorInputProtocol {
 public:
  virtual ~MTCountrySelectorInteractorInputProtocol() = default;
  // One per country of the store, in the store's order (formatted names not filled).
  virtual std::vector<MTCountrySelectorDO> countries() = 0;
  // The application country, or the carrier's guess; none without either.
  virtual std::optional<MTCountrySelectorDO> currentCountry() = 0;
};

// The interactor tells its presenter nothing.
class MTCountrySelectorInteractorOutputProtocol {
 public:
  virtual ~MTCountrySelectorInteractorOutputProtocol() = default;
};
