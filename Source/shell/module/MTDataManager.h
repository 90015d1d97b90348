#pragma once

#include "Source/shell/module/MTAbstractDataManager.h"

// A data manager whose module has its own error class:
//
//   class MTDealsDataManager : public MTDataManager<MTDealsError>, public MTDealsDataManagerInputProtocol {
//     ... Error::dealsListingErrorWithError(...) ...
//   };
template <class ErrorClass>
class MTDataManager : public MTAbstractDataManager {
 public:
  using Error = ErrorClass;

  static MTErrorClass defaultErrorClass() { return MTErrorClass::of<ErrorClass>(); }
  MTErrorClass errorClass() const override { return defaultErrorClass(); }
};
