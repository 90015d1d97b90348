#pragma once

#include <string>

// How the UI kit reads its texts: the shell's localisation manager, with an empty comment.
class UIKitLocalization {
 public:
  static std::string localizedString(const std::string& key);
};
