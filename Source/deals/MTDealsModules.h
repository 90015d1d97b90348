#pragma once

// Registers the screens of this feature with the router at start.
class MTDealsModules {
 public:
  static void registerModules();
};
