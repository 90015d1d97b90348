#pragma once

// Registers the screens of this feature with the router at start.
class MTDashboardModules {
 public:
  static void registerModules();
};
