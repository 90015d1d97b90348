/*
 * Writes the application's colours and fonts into the shared appearance object, choosing the
 * tablet or phone settings by the device idiom. One entry point sets the window tint and focus
 * ring, which both idioms share, and then hands over to the method for the idiom. The text
 * attributes are built afresh by static helpers, so the class keeps no state of its own.
 */
#include "Source/uikit/KVStyleManager.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Window.h"

std::shared_ptr<KVStyleManager> KVStyleManager::sharedManager() {
  // Made on the first call and shared from then on; the language guarantees that a local static is
  // initialised once, even when threads call together.
  static const auto manager = std::make_shared<KVStyleManager>();
  return manager;
}

ui::TextAttributes KVStyleManager::navigationBarTitleAttributes() {
  ui::TextAttributes attributes;
  attributes.foregroundColor = UIColorMerchant::MTDarkGrayColor();
  attributes.font = UIFontRedemption1::MTRegularFontWithSize(19);
  return attributes;
}

ui::TextAttributes KVStyleManager::barButtonItemTextAttributes() {
  ui::TextAttributes attributes;
  attributes.foregroundColor = UIColorMerchant::MTDarkGrayColor();
  attributes.font = UIFontRedemption1::MTRegularFontWithSize(15);
  attributes.shadowColor = noShaddow();
  return attributes;
}

// Matches barButtonItemTextAttributes in font and shadow; only the colour differs, green here and
// dark gray there.
ui::TextAttributes KVStyleManager::iPadBarButtonItemTextAttributes() {
  ui::TextAttributes attributes;
  attributes.foregroundColor = UIColorMerchant::MTKolvaneGreenColor();
  attributes.font = UIFontRedemption1::MTRegularFontWithSize(15);
  attributes.shadowColor = noShaddow();
  return attributes;
}

void KVStyleManager::globalAppCustomization(const std::shared_ptr<ui::Window>& window) {
  // Without a window only this tint is skipped; the shared appearance is still set.
  if (window) window->setTintColor(UIColorMerchant::MTGreenColor());
  // The keyboard's focus ring in the palette, whatever tint the focused control has.
  ui::Appearance::shared().focusRingColor = UIColorMerchant::MTKolvaneGreenColor();
  if (ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Pad) {
    customizeiPadAppearance();
  } else {
    customizeiPhoneAppearance();
  }
}

// Sets the bar's background and tint and the status bar style as well, which the phone variant
// leaves untouched.
void KVStyleManager::customizeiPadAppearance() {
  auto& look = ui::Appearance::shared();
  look.navigationBar.backgroundColor = ui::Color::white();
  look.navigationBar.barTintColor = ui::Color::white();
  look.navigationBar.tintColor = UIColorMerchant::MTKolvaneGreenColor();
  look.navigationBar.titleTextAttributes = navigationBarTitleAttributes();
  look.barButtonItemTitleTextAttributes = iPadBarButtonItemTextAttributes();
  ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::Default);
}

// Only this variant sets the switch colour, so on a tablet switches keep whatever the appearance
// already holds.
void KVStyleManager::customizeiPhoneAppearance() {
  auto& look = ui::Appearance::shared();
  look.navigationBar.titleTextAttributes = navigationBarTitleAttributes();
  look.navigationBar.barTintColor = ui::Color::white();
  look.barButtonItemTitleTextAttributes = barButtonItemTextAttributes();
  look.switchOnTintColor = UIColorMerchant::MTKolvaneGreenColor();
}
