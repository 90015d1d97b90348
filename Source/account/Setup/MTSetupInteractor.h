#pragma once

#include <optional>
#include <string>

#include "Source/account/Setup/MTSetupDataManager.h"
#include "Source/account/Setup/MTSetupInteractorInputProtocol.h"
#include "Source/shell/module/MTInteractor.h"

// Sets a merchant up: makes it the application's merchant, fetches the messages and the
// features, persists the merchant's login state whatever the features answer, and then
// registers the push channels again and announces the new features. A failed features request
// still sets up the merchant already made current.
class MTSetupInteractor : public MTInteractor<MTSetupInteractorOutputProtocol, MTSetupDataManager>,
                          public MTSetupInteractorInputProtocol,
                          public std::enable_shared_from_this<MTSetupInteractor> {
 public:
  using DataManager = MTSetupDataManager;

  // An identifier that the store does not hold fails at once and leaves the current merchant
  // and its stored keys as they were.
  void setAppMerchantWithIdentifier(const std::string& merchantIdentifier) override;

  static std::optional<std::string> mt_createLoginMerchantWithMerchant(const std::shared_ptr<KVMerchant>& merchant);

 private:
  void mt_requestSelectedMerchantInfo();
};
