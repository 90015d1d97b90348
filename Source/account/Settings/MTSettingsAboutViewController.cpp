/*
 * Fills the shared settings screen with the About model and sets its title once the base has
 * loaded.
 */
#include "Source/account/Settings/MTSettingsAboutViewController.h"

#include "Source/account/Settings/KVSettingsAbout.h"

void MTSettingsAboutViewController::viewDidLoad() {
  KVSettingsBasicViewController::viewDidLoad();
  setTitle(KVSettingsProtocol::localized("settings_settings_about"));
}

std::shared_ptr<KVSettingsProtocol> MTSettingsAboutViewController::makeSettings() {
  return std::make_shared<KVSettingsAbout>();
}
