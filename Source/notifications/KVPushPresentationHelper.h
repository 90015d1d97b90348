#pragma once

// The guard every push manager asks before it opens a screen from a tap.
class KVPushPresentationHelper {
 public:
  // True once the logged-in merchant's dashboard information is loaded.
  static bool userSeemsValid();
};
