#pragma once

// Registers the screens of this feature with the router at start.
class MTBookingModules {
 public:
  static void registerModules();
};
