#pragma once

// Registers the screens of this feature with the router at start: the tablet dashboard module
// ("MTDashboardPresenter", storyboard "MTDashboard" with its tiles) and the phone dashboard
// (storyboard "KVDashboard" with its cards).
class MTDashboardModules {
 public:
  static void registerModules();
  static void registerStoryboards();
};
