#pragma once

#include "Source/account/Support/MTSupportFormDataManager.h"
#include "Source/account/Support/MTSupportFormInteractorInputProtocol.h"
#include "Source/shell/module/MTInteractor.h"

// The support form's interactor: the module's links only.
class MTSupportFormInteractor
    : public MTInteractor<MTSupportFormInteractorOutputProtocol, MTSupportFormDataManagerInputProtocol>,
      public MTSupportFormInteractorInputProtocol {
 public:
  using DataManager = MTSupportFormDataManager;
};
