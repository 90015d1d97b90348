#pragma once

#include <memory>

#include "Source/shell/module/MTClassRegistry.h"
#include "platform/foundation/Log.h"

// Builds a module from its presenter's type (see MTPresenter): one presenter P, one interactor
// of P::Interactor and one data manager of P::Interactor::DataManager, linked; a missing type
// is logged and left out.
class MTModuleBuilder {
 public:
  template <class P>
  static std::shared_ptr<P> build() {
    auto presenter = std::make_shared<P>();
    if constexpr (requires { typename P::Interactor; }) {
      using Interactor = typename P::Interactor;
      auto interactor = std::make_shared<Interactor>();
      presenter->setInteractor(interactor);
      interactor->setPresenter(presenter);
      if constexpr (requires { typename Interactor::DataManager; }) {
        interactor->setDataManager(std::make_shared<typename Interactor::DataManager>());
      } else {
        foundation::Log::warning(MTClassRegistry::className<Interactor>(), " does not have a data manager");
      }
    } else {
      foundation::Log::warning(MTClassRegistry::className<P>(), " does not have a interactor");
      foundation::Log::warning(" does not have a data manager");
    }
    return presenter;
  }
};
