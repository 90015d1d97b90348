#pragma once

// Registers the screens of this feature with the router at start.
class MTBookingModules {
 public:
  static void registerModules();
  // At quit, the phone's waiting booking replies are sent at once (part of registerModules).
  static void registerQuitFlush();
  // The booking replies kept from an earlier run are sent when their merchant is logged in
  // (part of registerModules).
  static void registerKeptReplies();
};
