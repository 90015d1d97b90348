#pragma once

#include <memory>
#include <optional>

#include "Source/account/CountrySelector/MTCountrySelectorDO.h"
#include "Source/account/CountrySelector/MTCountrySelectorDelegateProtocol.h"

// What the country selector's screen asks of its presenter.
class MTCountrySelectorPresenterProtocol {
 public:
  virtual ~MTCountrySelectorPresenterProtocol() = default;
  // Always 1.
  virtual int numberOfSections() const = 0;
  // The number of countries (0 before the list is loaded).
  virtual int numberOfItemsInSection(int section) const = 0;
  // The row's country; none past the end.
  virtual std::optional<MTCountrySelectorDO> itemAtIndex(int index, int section) const = 0;
  // The user tapped the row of this country.
  virtual void eventItemSelected(const std::optional<MTCountrySelectorDO>& item) = 0;
  virtual std::shared_ptr<MTCountrySelectorDelegateProtocol> delegate() const = 0;
  virtual void setDelegate(std::weak_ptr<MTCountrySelectorDelegateProtocol> delegate) = 0;
};
