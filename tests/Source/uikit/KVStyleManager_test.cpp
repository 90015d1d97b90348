/*
 * Applies the app-wide styling for each device idiom in a table and compares the shared appearance
 * settings and the window's own tint with the expected colours. Appearance and Application are
 * process-wide, so the fixture resets both after the test.
 */
#include <gtest/gtest.h>

#include "Source/uikit/KVStyleManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Window.h"

namespace {

class KVStyleManagerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ui::Appearance::shared().reset();
    ui::Application::shared().reset();
  }
};

TEST_F(KVStyleManagerTest, ThePhoneAndTheTabletGetTheirOwnLook) {
  struct Case {
    ui::UserInterfaceIdiom idiom;
    // An empty optional means that the styling must leave this setting unset for the idiom.
    std::optional<ui::Color> barTint;
    std::optional<ui::Color> switchOnTint;
    ui::Color barButtonColor;
  };
  const std::vector<Case> cases{
      {ui::UserInterfaceIdiom::Phone, std::nullopt, UIColorMerchant::MTKolvaneGreenColor(), UIColorMerchant::MTDarkGrayColor()},
      {ui::UserInterfaceIdiom::Pad, UIColorMerchant::MTKolvaneGreenColor(), std::nullopt, UIColorMerchant::MTKolvaneGreenColor()}};
  for (const auto& c : cases) {
    // Without this reset the phone's switch colour would still be set when the tablet row expects
    // none.
    ui::Appearance::shared().reset();
    // The idiom has to be in place before globalAppCustomization runs, because the look is chosen
    // there.
    ui::Application::shared().setIdiom(c.idiom);
    auto window = ui::Window::create();
    KVStyleManager::sharedManager()->globalAppCustomization(window);
    const auto& look = ui::Appearance::shared();
    EXPECT_EQ(window->ownTintColor(), UIColorMerchant::MTGreenColor());
    EXPECT_EQ(look.navigationBar.tintColor, c.barTint) << "the phone's buttons follow the window's tint";
    EXPECT_EQ(look.switchOnTintColor, c.switchOnTint);
    EXPECT_EQ(look.barButtonItemTitleTextAttributes.foregroundColor, c.barButtonColor);
    EXPECT_EQ(look.barButtonItemTitleTextAttributes.shadowColor, ui::Color::clear());
    EXPECT_EQ(look.navigationBar.titleTextAttributes.font->pointSize(), 19);
    EXPECT_EQ(look.navigationBar.barTintColor, ui::Color::white());
    EXPECT_EQ(look.focusRingColor, UIColorMerchant::MTKolvaneGreenColor()) << "the focus ring in the palette";
  }
}

}  // namespace
