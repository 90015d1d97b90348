#pragma once

// Registers the screens of this feature with the router at start.
class MTNotificationModules {
 public:
  static void registerModules();
};
