/*
 * Gives UI suites a common starting point: a fixture that clears the process-wide state, such as
 * the run loop, the notification centre, the application and the alerts, and then shows an empty
 * root controller in a key window. The test parameter is the idiom, and the macro at the end runs
 * a suite for both. The run loop is on a manual clock, so a test has to move time itself.
 */
#pragma once

#include <gtest/gtest.h>

#include "Source/uikit/Alert.h"
#include "Source/uikit/KXProgressHUD.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace uikit_testing {

// A fresh phone or tablet on a manual clock with a key window showing `root`.
class UIKitTest : public ::testing::TestWithParam<ui::UserInterfaceIdiom> {
 protected:
  // The idiom is set after the application's reset, so that the reset cannot undo it, and before
  // the window is created, so that the window is made for the right device.
  void SetUp() override {
    foundation::RunLoop::main().reset();
    foundation::RunLoop::main().useManualClock();
    foundation::NotificationCenter::defaultCenter().removeAllObservers();
    ui::Application::shared().reset();
    KXProgressHUD::resetShared();
    Alert::setActiveModalViewControllerProvider({});
    Alert::discardWaitingAlerts();
    ui::Application::shared().setIdiom(GetParam());
    root = std::make_shared<ui::ViewController>();
    window = ui::Window::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  // root and window are members and still alive here; they go with the fixture afterwards.
  void TearDown() override {
    KXProgressHUD::resetShared();
    Alert::setActiveModalViewControllerProvider({});
    ui::Application::shared().reset();
    foundation::NotificationCenter::defaultCenter().removeAllObservers();
    foundation::RunLoop::main().reset();
  }
  void advance(double s) { foundation::RunLoop::main().advance(s); }
  bool isPad() const { return GetParam() == ui::UserInterfaceIdiom::Pad; }

  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<ui::Window> window;
};

// These suffixes must be unique and may hold only letters, digits and underscores, as GoogleTest
// requires.
inline std::string idiomName(const ::testing::TestParamInfo<ui::UserInterfaceIdiom>& info) {
  return info.param == ui::UserInterfaceIdiom::Pad ? "Tablet" : "Phone";
}

// Use it once per suite, at namespace scope. idiomName is fully qualified, so the macro also works
// outside this namespace.
#define UIKIT_BOTH_IDIOMS(Suite)                                                                                \
  INSTANTIATE_TEST_SUITE_P(Idioms, Suite,                                                                       \
                           ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad),       \
                           uikit_testing::idiomName)

}  // namespace uikit_testing
