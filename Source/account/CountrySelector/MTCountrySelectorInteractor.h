/*
 * Declares the step between the data manager and the presenter: both queries ask the data manager
 * anew and return rows by value, so the presenter can change and sort them freely.
 */
#pragma once

#include <memory>

#include "Source/account/CountrySelector/MTCountrySelectorDataManager.h"
#include "Source/account/CountrySelector/MTCountrySelectorInteractorInputProtocol.h"
#include "Source/shell/module/MTInteractor.h"

class KVCountry;

// The country selector's interactor: the store's countries as rows.
class MTCountrySelectorInteractor
    : public MTInteractor<MTCountrySelectorInteractorOutputProtocol, MTCountrySelectorDataManagerInputProtocol>,
      public MTCountrySelectorInteractorInputProtocol {
 public:
  using DataManager = MTCountrySelectorDataManager;

  std::vector<MTCountrySelectorDO> countries() override;
  std::optional<MTCountrySelectorDO> currentCountry() override;

  // Static, since a row needs nothing but the country itself.
  static MTCountrySelectorDO mt_displayObject(const KVCountry& country);
};
