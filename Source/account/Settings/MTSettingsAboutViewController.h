/*
 * Declares a settings screen that differs from its base in model, title and persistence flag.
 */
#pragma once

#include "Source/account/Settings/KVSettingsBasicViewController.h"

// The About page.
class MTSettingsAboutViewController : public KVSettingsBasicViewController {
 public:
  void viewDidLoad() override;

 protected:
  std::shared_ptr<KVSettingsProtocol> makeSettings() override;
  // KVSettingsAbout::persist is empty, so the flag's visible effect is the extra table reload.
  bool persistsOnDisappear() const override { return true; }
};
