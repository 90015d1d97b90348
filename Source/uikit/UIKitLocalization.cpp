/*
 * Forwards a text key to the shell's shared localisation manager.
 */
#include "Source/uikit/UIKitLocalization.h"

#include "Source/shell/KVLocalizationManager.h"

std::string UIKitLocalization::localizedString(const std::string& key) {
  return KVLocalizationManager::sharedInstance().localizedStringForKey(key, "");
}
