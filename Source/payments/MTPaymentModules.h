#pragma once

// Registers the screens of this feature with the router at start.
class MTPaymentModules {
 public:
  static void registerModules();
};
