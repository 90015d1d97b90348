#pragma once

#include "Source/shell/module/MTErrorRecovererProtocol.h"

class MTAbstractError;

// What the place selector's error reaches back to: load the places again, or give up.
class MTPlaceSelectorErrorRecovererProtocol : public virtual MTErrorRecovererProtocol {
 public:
  virtual void eventRequestPlaces() = 0;
  virtual void eventCancelPlaceSelection(const MTAbstractError& error) = 0;
};
