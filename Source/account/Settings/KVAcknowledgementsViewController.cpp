/*
 * Opens the licence list on the bundled property list and gives the screen a localized title.
 */
#include "Source/account/Settings/KVAcknowledgementsViewController.h"

#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/Bundle.h"

std::shared_ptr<KVAcknowledgementsViewController> KVAcknowledgementsViewController::make() {
  auto path = foundation::Bundle::main().pathForResource("Acknowledgements", "plist");
  // A missing resource yields an empty path, not a failure here.
  return std::make_shared<KVAcknowledgementsViewController>(path.value_or(std::filesystem::path()));
}

void KVAcknowledgementsViewController::viewWillAppear(bool animated) {
  ui::AcknowledgementsViewController::viewWillAppear(animated);
  // Set after the base call, so this title has the last word.
  setTitle(KVLocalizationManager::sharedInstance().localizedStringForKey("settings_settings_other_licenses"));
}
