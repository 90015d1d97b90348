#pragma once

#include <string>

class MTAbstractError;

// What the setup presenter asks of its interactor.
class MTSetupInteractorInputProtocol {
 public:
  virtual ~MTSetupInteractorInputProtocol() = default;
  // Makes the merchant the application's merchant and loads its features.
  virtual void setAppMerchantWithIdentifier(const std::string& merchantIdentifier) = 0;
};

// What the setup interactor tells its presenter.
class MTSetupInteractorOutputProtocol {
 public:
  virtual ~MTSetupInteractorOutputProtocol() = default;
  virtual void didSetupMerchant(const std::string& merchantIdentifier) = 0;
  virtual void didFailSetupMerchant(const MTAbstractError& error) = 0;
};
