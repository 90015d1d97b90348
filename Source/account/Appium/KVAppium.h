#pragma once

#include <string>

#include "platform/foundation/Json.h"

// The automation preset: in automation test builds (MC_AUTOMATION_PRESET), a JSON resource
// "appium" holds a login state that is copied into the login-state keys before the automatic
// login reads them, and marks the onboarding as seen. Other builds carry neither the resource
// nor this code's effect: both operations answer NO and change nothing.
//
// Only which keys were set, and whether each has a value, reaches the log; never a value.
class KVAppium {
 public:
  // The resource exists and holds JSON (always NO outside automation builds).
  static bool isAppium();
  // Applies the resource; answers whether it was found.
  static bool forceOverrideServerFromFile();
  // The keys and presence that the log shows for the stored login state.
  static foundation::Json autologinInfoPresence();

 private:
  static void mt_printAutologinInfo();
};
