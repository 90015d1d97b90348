#pragma once

#include <array>
#include <string>

// Protection levels of a record file. The file system has no protection classes, so the level
// chosen at creation is kept as an extended attribute of its own (files are 0600 whatever it is).
struct KXFileProtection {
  static constexpr const char* kNone = "none";
  static constexpr const char* kComplete = "complete";
  static constexpr const char* kCompleteUnlessOpen = "completeUnlessOpen";
  static constexpr const char* kCompleteUntilFirstUserAuthentication = "completeUntilFirstUserAuthentication";
  static constexpr std::array<const char*, 4> kAllLevels = {kNone, kComplete, kCompleteUnlessOpen,
                                                            kCompleteUntilFirstUserAuthentication};

  static bool isLevel(const std::string& level) {
    for (const char* known : kAllLevels) {
      if (level == known) return true;
    }
    return false;
  }
  static std::string attributeNameForLevel(const std::string& level) { return "tracking.log.protection." + level; }
};
