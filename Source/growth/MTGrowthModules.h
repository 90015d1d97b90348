#pragma once

// Registers the screens of this feature with the router at start.
class MTGrowthModules {
 public:
  static void registerModules();
};
