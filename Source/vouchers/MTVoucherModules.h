#pragma once

// Registers the screens of this feature with the router at start.
class MTVoucherModules {
 public:
  static void registerModules();
};
