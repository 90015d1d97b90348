#pragma once

#include "Source/dashboard/Tablet/MTPaymentsDashboardTileViewController.h"

// One payment of the history, shown as the last payment's tile shows it.
class MTPaymentDashboardTileViewController : public MTPaymentsDashboardTileViewController {
 public:
  static const char* defaultStoryboardViewIdentifier() { return MTDashboardTileClass::payment().storyboardViewIdentifier; }
};
