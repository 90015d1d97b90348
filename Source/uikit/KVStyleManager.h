#pragma once

#include <memory>

#include "Source/shell/KVStyleManagerProtocol.h"
#include "platform/ui/TextStyle.h"

// The application-wide look, applied once at launch through the shared appearance: navigation
// bars, bar button items and switches of every screen share the palette. Phone and tablet get
// different settings.
class KVStyleManager : public KVStyleManagerProtocol {
 public:
  static std::shared_ptr<KVStyleManager> sharedManager();

  void globalAppCustomization(const std::shared_ptr<ui::Window>& window) override;
  static void customizeiPadAppearance();
  static void customizeiPhoneAppearance();

  static ui::TextAttributes navigationBarTitleAttributes();
  static ui::TextAttributes barButtonItemTextAttributes();
  static ui::TextAttributes iPadBarButtonItemTextAttributes();
  // A text shadow of the clear colour (no visible shadow).
  static ui::Color noShaddow() { return ui::Color::clear(); }
};
