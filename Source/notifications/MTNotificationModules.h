#pragma once

// Installs the notifications subsystem at start: the push-channel manager the application
// delegate makes at launch, the push registration and the marketplace messages manager.
class MTNotificationModules {
 public:
  static void registerModules();
};
