#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "Source/payments/MTPaymentModules.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/KXProgressHUD.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queues.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/Source/payments/PaymentsTestSupport.h"

namespace payments_test {

inline std::string idiomLabel(const ::testing::TestParamInfo<ui::UserInterfaceIdiom>& info) {
  return info.param == ui::UserInterfaceIdiom::Pad ? "Tablet" : "Phone";
}

// The payment screens over the sandbox, on the phone or the tablet, on the loop's manual clock,
// with Blue Door Bakery's owner logged in.
class PaymentScreensTest : public PaymentsSandboxTest, public ::testing::WithParamInterface<ui::UserInterfaceIdiom> {
 protected:
  void SetUp() override {
    PaymentsSandboxTest::SetUp();
    // The manual clock starts at the real time: the sandbox dates its demo payments from it.
    startManualClockAtNow();
    resetScreens();
    ui::Application::shared().setIdiom(GetParam());
    MTPaymentModules::registerScenes();
    root_ = std::make_shared<ui::ViewController>();
    window_ = ui::Window::create();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    logInOwner();
  }
  void TearDown() override {
    foundation::GlobalQueue::shared().waitUntilIdle();
    navigation_.reset();
    window_.reset();
    root_.reset();
    PaymentsSandboxTest::TearDown();
  }

  bool isPad() const { return GetParam() == ui::UserInterfaceIdiom::Pad; }
  std::string idiom() const { return isPad() ? "tablet" : "phone"; }

  // A module as the router opens it: prepared inside its presentation block and presented in a
  // navigation controller of its own.
  template <class Presenter>
  std::shared_ptr<ui::ViewController> open(const std::shared_ptr<Presenter>& presenter) {
    std::shared_ptr<ui::ViewController> screen;
    presenter->preparePresenterWithViewPresentationBlock([&] {
      screen = presenter->prepareViewForPresentation();
      navigation_ = ui::NavigationController::withRoot(screen);
      root_->present(navigation_, false);
    });
    settle();
    return screen;
  }

  std::shared_ptr<ui::ViewController> topScreen() const {
    return navigation_ ? navigation_->topViewController() : nullptr;
  }
  void rotate(ui::InterfaceOrientation orientation) {
    ui::Application::shared().rotate(orientation);
    settle();
  }

  // MC_PAYMENTS_PNG_DIR=/tmp/payments writes what the window shows, for a look by eye.
  void snapshot(const std::string& name) {
    ui::Interaction::layout();
    auto image = ui::Renderer::render(*window_, 1);
    ASSERT_TRUE(image);
    if (const char* dir = std::getenv("MC_PAYMENTS_PNG_DIR")) {
      image->writePNG(std::string(dir) + "/" + idiom() + "-" + name + ".png");
    }
  }

  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ui::NavigationController> navigation_;
};

}  // namespace payments_test
