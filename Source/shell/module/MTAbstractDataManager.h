#pragma once

#include <memory>

#include "Source/shell/module/MTErrorClass.h"

namespace store {
class Context;
}

// The base of a module's data manager, the layer that talks to the REST clients and the object
// store. Declare the module's error class with MTDataManager<MTDealsError>; a data manager that
// declares none gets MTAbstractError.
class MTAbstractDataManager {
 public:
  virtual ~MTAbstractDataManager() = default;

  static MTErrorClass defaultErrorClass() { return MTErrorClass::of<MTAbstractError>(); }
  // The receiving data manager's error class.
  virtual MTErrorClass errorClass() const { return defaultErrorClass(); }

  // The object-store context of the calling thread; data managers read and write entities only
  // through it. Null when no store is set up.
  std::shared_ptr<store::Context> contextForCurrentThread() const;
  // The current back end is the US one.
  bool isUSAPI() const;
};
