#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Source/backend/KVMessageAPIClient.h"
#include "Source/growth/Unpause/UnpausePresenter.h"
#include "Source/growth/Unpause/UnpauseSuccessViewController.h"
#include "Source/growth/Unpause/UnpauseViewController.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/module/MTModuleBuilder.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/KXProgressHUD.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/NavigationController.h"
#include "tests/Source/growth/GrowthTestSupport.h"
#include "tests/Source/growth/UnpauseTestSupport.h"

// An un-pause goes out once per press the merchant meant: Return held on the button (the
// system's auto-repeat, or whole presses as a tool sends them) and a second click that comes
// after the answer, while the success slides in, send nothing more.

namespace growth_test {
namespace {

enum class GrowthPressAgain { KeyRepeat, KeyPresses, Click };

struct GrowthOnceCase {
  const char* name;
  GrowthPressAgain again;
};
constexpr GrowthOnceCase kGrowthOnceCases[] = {{"Return held, auto-repeat", GrowthPressAgain::KeyRepeat},
                                               {"Return held, whole presses", GrowthPressAgain::KeyPresses},
                                               {"double click", GrowthPressAgain::Click}};

class GrowthActionOnceTest : public UnpauseScreensTest {
 protected:
  void TearDown() override {
    unpause_.reset();
    UnpauseScreensTest::TearDown();
  }
  // The first press: a click, or Return with the focus brought there by Tab.
  static void pressFirst(const std::shared_ptr<ui::Control>& button, GrowthPressAgain again) {
    if (again == GrowthPressAgain::Click) {
      ASSERT_TRUE(ui::Interaction::tap(button));
      return;
    }
    for (int i = 0; i < 40 && ui::Interaction::focusedView() != button; ++i) {
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
    }
    ASSERT_EQ(ui::Interaction::focusedView(), button);
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
  }
  // The button pressed again `count` times, 33 ms apart.
  static void pressAgain(const std::shared_ptr<ui::Control>& button, GrowthPressAgain again, int count) {
    for (int i = 0; i < count; ++i) {
      foundation::RunLoop::main().advance(0.033);
      foundation::RunLoop::main().drain();
      switch (again) {
        case GrowthPressAgain::KeyRepeat: ui::Interaction::pressKey(ui::Key::Return, ui::KeyModifier::Repeat); break;
        case GrowthPressAgain::KeyPresses: ui::Interaction::pressKey(ui::Key::Return); break;
        case GrowthPressAgain::Click: ui::Interaction::tap(button); break;
      }
    }
  }
  // A second request sent by now is in.
  void letLateOnesIn() {
    settle();
    finishRequestsInFlight();
    settle();
  }

  std::shared_ptr<UnpausePresenter> unpause_;
};

// The un-pause: "Unpause" asks to confirm, and the confirmation sends it; the key held on after
// that, or a second click on "Unpause", sends it no second time.
TEST_P(GrowthActionOnceTest, AnUnpauseIsSentOncePerConfirmedPress) {
  const std::string unpausePath = std::string(kHarbourCoffeePath) + "/deals/" + kCoffeeFlight + "/unpause";
  for (const auto& c : kGrowthOnceCases) {
    SCOPED_TRACE(c.name);
    // The deal paused again, as the demo has it.
    sandbox().reset();
    logInHarbourCoffee();
    ASSERT_TRUE(messagesFetched());
    unpause_ = unpauseModule<UnpausePresenter>([] { return true; });
    unpause_->showUnpauseScreen();
    settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<ui::NavigationController>(root_->presentedViewController()));
    auto screen = unpauseScreen();
    ASSERT_TRUE(screen);
    answer([&] { return screen->unpauseDO() != nullptr; });
    const std::size_t before = sandbox().requests("POST", unpausePath).size();
    pressFirst(screen->unpauseButton(), c.again);
    settle();
    ASSERT_TRUE(ui::Interaction::visibleAlert()) << "asked to confirm";
    if (c.again == GrowthPressAgain::Click) {
      ASSERT_TRUE(ui::Interaction::chooseAlertAction("Unpause"));
    } else {
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return)) << "the confirmation's preferred button";
    }
    pressAgain(screen->unpauseButton(), c.again, 3);
    ASSERT_TRUE(waitFor([&] { return sandbox().requests("POST", unpausePath).size() > before && !KXProgressHUD::isVisible(); }));
    pressAgain(screen->unpauseButton(), c.again, 12);
    letLateOnesIn();
    for (int i = 0; i < 3 && ui::Interaction::visibleAlert(); ++i) {
      ui::Interaction::chooseAlertAction(0);
      settle();
    }
    letLateOnesIn();
    EXPECT_EQ(sandbox().requests("POST", unpausePath).size() - before, 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow())) << "the success";
    root_->dismiss(false);
    settle();
    unpause_.reset();
  }
}

// An un-pause that did not go through lets the merchant press "Unpause" again once the alert is
// dismissed: confirmed, it goes out once more, and only once. A refusal is told as one; a
// gateway's answer (the outcome unknown) is never told as failed.
TEST_P(GrowthActionOnceTest, AnUnpauseThatDidNotGoThroughTakesTheNextPress) {
  struct Case {
    const char* name;
    int status;
    const char* title;
    GrowthPressAgain again;
  };
  const Case cases[] = {{"refused, clicked again", 422, "Something went wrong", GrowthPressAgain::Click},
                        {"a gateway's 503, Return again", 503, "Result not known", GrowthPressAgain::KeyPresses}};
  const std::string unpausePath = std::string(kHarbourCoffeePath) + "/deals/" + kCoffeeFlight + "/unpause";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sandbox().reset();
    logInHarbourCoffee();
    ASSERT_TRUE(messagesFetched());
    unpause_ = unpauseModule<UnpausePresenter>([] { return true; });
    unpause_->showUnpauseScreen();
    settle();
    auto screen = unpauseScreen();
    ASSERT_TRUE(screen);
    answer([&] { return screen->unpauseDO() != nullptr; });
    sandbox().script("POST", unpausePath, sandbox::Fault::withStatus(c.status, R"({"error":"no"})"));
    pressFirst(screen->unpauseButton(), c.again);
    settle();
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Unpause"));
    answer([&] { return ui::Interaction::visibleAlert() && !KXProgressHUD::isVisible(); });
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), std::optional<std::string>(c.title));
    EXPECT_EQ(sandbox().requests("POST", unpausePath).size(), 1u);
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
    settle();
    ASSERT_EQ(unpauseScreen(), screen);
    if (c.again != GrowthPressAgain::Click) {
      ASSERT_EQ(ui::Interaction::focusedView(), screen->unpauseButton()) << "the focus stays on the button";
    }
    pressAgain(screen->unpauseButton(), c.again, 1);
    settle();
    ASSERT_TRUE(ui::Interaction::visibleAlert()) << "the press after the failure asks to confirm again";
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Unpause"));
    pressAgain(screen->unpauseButton(), c.again, 3);
    ASSERT_TRUE(waitFor([&] { return sandbox().requests("POST", unpausePath).size() == 2u && !KXProgressHUD::isVisible(); }));
    pressAgain(screen->unpauseButton(), c.again, 9);
    letLateOnesIn();
    for (int i = 0; i < 3 && ui::Interaction::visibleAlert(); ++i) {
      ui::Interaction::chooseAlertAction(0);
      settle();
    }
    letLateOnesIn();
    EXPECT_EQ(sandbox().requests("POST", unpausePath).size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow())) << "the success";
    root_->dismiss(false);
    settle();
    unpause_.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, GrowthActionOnceTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomLabel);

}  // namespace
}  // namespace growth_test
