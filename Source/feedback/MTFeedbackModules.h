#pragma once

// Registers the screens of this feature with the router at start.
class MTFeedbackModules {
 public:
  static void registerModules();
};
