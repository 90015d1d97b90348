#pragma once

// The un-pause flow of the demo's Harbour Coffee message, in US English, presented over the
// window's root.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVMessageAPIClient.h"
#include "Source/growth/Unpause/UnpausePresenter.h"
#include "Source/growth/Unpause/UnpauseViewController.h"
#include "Source/shell/module/MTModuleBuilder.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/NavigationController.h"
#include "tests/Source/growth/GrowthTestSupport.h"

namespace growth_test {

// The message that offers Harbour Coffee's paused deal to run again.
inline constexpr const char* kUnpauseMessage = "7301";
inline constexpr const char* kHarbourCoffeePath = "v2/merchants/3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e03";

class UnpauseScreensTest : public GrowthScreensTest {
 protected:
  void SetUp() override {
    GrowthScreensTest::SetUp();
    foundation::Locale::setCurrent(std::string("en_US"));
    showRoot();
  }
  void TearDown() override {
    foundation::Locale::setCurrent(std::nullopt);
    GrowthScreensTest::TearDown();
  }

  // The messages fetched and stored, as the messages manager has them before it builds the module.
  bool messagesFetched() {
    // Shared with the answer, which may still come after a wait that gave up.
    auto fetched = std::make_shared<bool>(false);
    KVAPI::messageClient()->getMessagesPage(1, 25, [fetched](const auto&, const auto&) { *fetched = true; });
    return waitFor([&] { return *fetched; });
  }
  // The module for the message, built as the messages manager builds it.
  template <class Presenter>
  std::shared_ptr<Presenter> unpauseModule(std::function<bool()> safetyCheck) {
    auto presenter = MTModuleBuilder::build<Presenter>();
    presenter->setSafetyCheck(std::move(safetyCheck));
    presenter->setPresentingViewControllerProvider([this] { return root_; });
    presenter->setMessageUUID(std::string(kUnpauseMessage));
    return presenter;
  }
  std::shared_ptr<UnpauseViewController> unpauseScreen() {
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(root_->presentedViewController());
    return navigation ? std::dynamic_pointer_cast<UnpauseViewController>(navigation->viewControllers().front()) : nullptr;
  }
  std::shared_ptr<ui::ViewController> topOfFlow() {
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(root_->presentedViewController());
    return navigation ? navigation->topViewController() : nullptr;
  }
};

}  // namespace growth_test
