#pragma once

#include <memory>

#include "Source/shell/module/MTErrorRecovererProtocol.h"

// What a list interactor asks of its presenter: who recovers the list's errors (the presenter).
class MTListInteractorOutputProtocol {
 public:
  virtual ~MTListInteractorOutputProtocol() = default;
  virtual std::shared_ptr<MTErrorRecovererProtocol> getErrorRecoverer() = 0;
};
