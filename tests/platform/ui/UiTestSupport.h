/*
 * Resets the process-wide run loop, notification centre and application around a UI test, so that
 * tests sharing one process do not see each other's state. A test puts a controller on screen with
 * showWindow and then calls advance, since time stands still on the manual clock until it is
 * moved. RecordingViewController writes its appearance calls to a log that the test holds too.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui::testing {

// A fresh application on a manual clock, with a key window, for each test; parameterised by
// idiom where a suite runs on both.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::RunLoop::main().reset();
    foundation::RunLoop::main().useManualClock();
    foundation::NotificationCenter::defaultCenter().removeAllObservers();
    Application::shared().reset();
  }
  void TearDown() override {
    Application::shared().reset();
    foundation::NotificationCenter::defaultCenter().removeAllObservers();
    foundation::RunLoop::main().reset();
  }
  // Layout is forced before returning, so a test can read frames at once, without advancing the
  // clock.
  std::shared_ptr<Window> showWindow(const std::shared_ptr<ViewController>& root) {
    auto window = Window::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return window;
  }
  void advance(double seconds) { foundation::RunLoop::main().advance(seconds); }
};

class IdiomTest : public UiTest, public ::testing::WithParamInterface<UserInterfaceIdiom> {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Set after the base SetUp, whose application reset comes first, and before the test body
    // builds its window.
    Application::shared().setIdiom(GetParam());
  }
};

// gtest appends this to the test's name, so it must be unique per parameter and free of spaces and
// punctuation.
inline std::string idiomName(const ::testing::TestParamInfo<UserInterfaceIdiom>& info) {
  return info.param == UserInterfaceIdiom::Pad ? "Tablet" : "Phone";
}

// A controller that logs its life-cycle calls as "<name>.<call>".
class RecordingViewController : public ViewController {
 public:
  RecordingViewController(std::string name, std::shared_ptr<std::vector<std::string>> log)
      : name_(std::move(name)), log_(std::move(log)) {}
  void viewDidLoad() override { log_->push_back(name_ + ".didLoad"); }
  void viewWillAppear(bool) override { log_->push_back(name_ + ".willAppear"); }
  void viewDidAppear(bool) override { log_->push_back(name_ + ".didAppear"); }
  void viewWillDisappear(bool) override { log_->push_back(name_ + ".willDisappear"); }
  void viewDidDisappear(bool) override { log_->push_back(name_ + ".didDisappear"); }

 private:
  std::string name_;
  std::shared_ptr<std::vector<std::string>> log_;
};

}  // namespace ui::testing
