#pragma once

// Registers the account subsystem with the shell at start: the login module and the setup run
// with the router, the user-mode switch, the login storyboards ("KVLogin", "MTLogin"), the account pop-over
// ("MTUserAccountActions"), the settings ("MTSettings", "KVSettings") and, in developer builds, the
// developer page and the module launcher. In an
// automation build it also applies the automation preset, before the automatic login reads the
// stored login.
class MTAccountModules {
 public:
  static void registerModules();
  static void registerStoryboards();
};
