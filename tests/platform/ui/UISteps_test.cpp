#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ScreenRest.h"
#include "app/UISteps.h"
#include "tests/support/StepRunning.h"
#include "platform/net/DataTask.h"
#include "platform/net/Session.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/SandboxFixture.h"

namespace {


std::shared_ptr<ui::Button> button(const std::string& title, const ui::Rect& frame, int& taps) {
  auto made = ui::Button::create(ui::ButtonType::System, frame);
  made->setTitle(title);
  made->addTarget(nullptr, [&taps](ui::Control&) { ++taps; }, ui::ControlEvent::TouchUpInside);
  return made;
}

// The command line's steps on the manual clock: a screen with "Go", and a pop-up with "Not now"
// that covers the whole window when the test says so (a marketplace message that comes late).
class UIStepsTest : public ui::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    auto root = std::make_shared<ui::ViewController>();
    window_ = showWindow(root);
    root->view()->addSubview(button("Go", {20, 100, 120, 44}, goTaps_));
  }
  void showPopUp() {
    popUp_ = std::make_shared<ui::View>(window_->bounds());
    auto notNow = button("Not now", {20, 300, 120, 44}, notNowTaps_);
    notNow->addTarget(nullptr, [this](ui::Control&) { popUp_->removeFromSuperview(); }, ui::ControlEvent::TouchUpInside);
    popUp_->addSubview(notNow);
    window_->addSubview(popUp_);
  }
  // Runs the steps until they end or `seconds` of the clock pass.
  std::optional<std::string> run(UIStepRunner& runner, double seconds) {
    return runSteps(runner, seconds, [this] { advance(0.1); });
  }

  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ui::View> popUp_;
  int goTaps_ = 0, notNowTaps_ = 0;
};

TEST_F(UIStepsTest, APopUpThatComesAfterItsMaybeStepGaveUpIsDismissedWhenItCoversALaterStep) {
  // The pop-up comes after the maybe step gave up and before the tap that it covers.
  UIStepRunner runner(parsedSteps({"maybe:Not now", "wait:6", "tap:Go"}));
  foundation::RunLoop::main().postAfter(5.5, [this] { showPopUp(); });
  EXPECT_EQ(run(runner, 40), "ok");
  EXPECT_EQ(notNowTaps_, 1);
  EXPECT_EQ(goTaps_, 1);
}

TEST_F(UIStepsTest, APopUpThatComesAfterTheLastStepIsDismissedTooAndOnlyOnce) {
  UIStepRunner runner(parsedSteps({"maybe:Not now", "tap:Go"}));
  EXPECT_EQ(run(runner, 40), "ok");
  EXPECT_EQ(goTaps_, 1);
  showPopUp();
  advance(2);
  EXPECT_EQ(notNowTaps_, 1);
  EXPECT_FALSE(popUp_->superview());
}

// A pop-up that comes after the last step, while the screenshot waits for the screen to rest: the
// picture is of the screen the steps reached, taken once the runner has dismissed it, not of the
// pop-up in the moment between its coming and the runner's next look.
TEST_F(UIStepsTest, APictureTakenAfterTheStepsWaitsForALatePopUpToBeDismissed) {
  UIStepRunner runner(parsedSteps({"maybe:Not now", "tap:Go"}));
  ASSERT_EQ(run(runner, 40), "ok");
  showPopUp();
  EXPECT_TRUE(runner.showsPopUpToDismiss());
  struct Picture {
    bool taken = false, atRest = false, popUpShown = false;
  };
  auto picture = std::make_shared<Picture>();
  const std::weak_ptr<ui::View> popUp = popUp_;
  whenScreenAtRest(
      60,
      [picture, popUp](bool atRest) {
        picture->taken = true;
        picture->atRest = atRest;
        const auto shown = popUp.lock();
        picture->popUpShown = shown && shown->superview();
      },
      [&runner] { return !runner.showsPopUpToDismiss(); });
  for (double t = 0; t < 10 && !picture->taken; t += 0.05) advance(0.05);
  ASSERT_TRUE(picture->taken);
  EXPECT_TRUE(picture->atRest);
  EXPECT_FALSE(picture->popUpShown) << "the picture shows the pop-up the steps dismiss";
  EXPECT_EQ(notNowTaps_, 1);
}

TEST_F(UIStepsTest, WhatIsCoveredIsNotTappedAndTheStepFailsOnceItsPatiencePassed) {
  // No maybe step for the pop-up: nothing dismisses it.
  showPopUp();
  UIStepRunner runner(parsedSteps({"tap:Go"}), 0.8, 15);
  const auto outcome = run(runner, 40);
  ASSERT_TRUE(outcome);
  EXPECT_NE(outcome->find("step 1 (tap:Go): nothing on screen shows \"Go\""), std::string::npos) << *outcome;
  EXPECT_EQ(goTaps_, 0);
  EXPECT_EQ(notNowTaps_, 0);
}

// A step's text is one label's whole text read across its lines (each line break a space), or one
// of its lines; never a part of a line nor two views' texts together. Spaces around the step's
// text do not count.
TEST_F(UIStepsTest, AStepFindsALabelsWholeTextAcrossItsLinesOrOneOfItsLines) {
  auto label = std::make_shared<ui::Label>(ui::Rect{20, 200, 300, 50});
  label->setNumberOfLines(2);
  label->setText(" Your deal is paused.\nTap to sell it again ");
  window_->rootViewController()->view()->addSubview(label);
  auto below = std::make_shared<ui::Label>(ui::Rect{20, 250, 300, 30});
  below->setText("Harbour Coffee");
  window_->rootViewController()->view()->addSubview(below);
  window_->layoutIfNeeded();
  struct Case {
    const char* text;
    bool found;
  };
  const Case cases[] = {
      {"Your deal is paused. Tap to sell it again", true},
      {"Your deal is paused.", true},
      {"Tap to sell it again", true},
      {"Your deal is paused", false},
      {"paused. Tap", false},
      {"Your deal is paused.Tap to sell it again", false},
      {"Tap to sell it again Harbour Coffee", false},
      // Spaces around the step's text are not counted either.
      {" Your deal is paused. Tap to sell it again ", true},
      {"  Your deal is paused.", true},
      {"Harbour Coffee  ", true},
      {"  Your deal is paused  ", false},
  };
  for (const auto& [text, found] : cases) {
    SCOPED_TRACE(text);
    UIStepRunner runner(parsedSteps({std::string("see:") + text}), 0.3, 1);
    const auto outcome = run(runner, 40);
    ASSERT_TRUE(outcome);
    if (found) {
      EXPECT_EQ(*outcome, "ok");
    } else {
      EXPECT_NE(outcome->find("nothing on screen shows"), std::string::npos) << *outcome;
    }
  }
}

// The same steps while a push stream's long poll stays open against the stand-in (as in every
// demo run): the poll is no answer to wait for, so a maybe step still gives up and a step that
// cannot be done still fails once its patience has passed.
class UIStepsWithAnOpenStreamTest : public SandboxFixture {
 protected:
  void SetUp() override {
    SandboxFixture::SetUp();
    foundation::RunLoop::main().useManualClock();
    ui::Application::shared().reset();
    auto root = std::make_shared<ui::ViewController>();
    window_ = ui::Window::create();
    window_->setRootViewController(root);
    window_->makeKeyAndVisible();
    root->view()->addSubview(button("Go", {20, 100, 120, 44}, goTaps_));
    window_->layoutIfNeeded();
  }
  void TearDown() override {
    if (poll_) poll_->cancel();
    foundation::RunLoop::main().drain();
    poll_.reset();
    window_.reset();
    ui::Application::shared().reset();
    SandboxFixture::TearDown();
  }
  // A device's stream, held open by the stand-in until an event comes (none will).
  void openStream() {
    const std::string stream = "push/devices/" + std::string(64, 'a') + "/stream";
    session_ = std::make_shared<net::Session>(foundation::Url::parse(baseURL()));
    net::Request request(session_->resolve(stream + "?after=0")->absoluteString());
    request.setWaitsForEvents(true);
    poll_ = session_->dataTask(std::move(request), [](auto&&...) {});
    poll_->resume();
    ASSERT_TRUE(waitFor([&] { return sandbox().requests("GET", stream).size() == 1; }));
    ASSERT_EQ(net::DataTask::runningTaskCount(), 1u) << "the poll is held open";
  }

  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<net::Session> session_;
  std::shared_ptr<net::DataTask> poll_;
  int goTaps_ = 0;
};

TEST_F(UIStepsWithAnOpenStreamTest, MaybeStepsGiveUpAndUndoableStepsFail) {
  openStream();
  UIStepRunner runner(parsedSteps({"maybe:Not now", "tap:Go", "tap:Nowhere"}), 0.8, 15);
  const auto outcome = runSteps(runner, 60, [] { foundation::RunLoop::main().advance(0.1); });
  ASSERT_TRUE(outcome) << "the steps were still waiting after a minute";
  EXPECT_NE(outcome->find("step 3 (tap:Nowhere): nothing on screen shows \"Nowhere\""), std::string::npos) << *outcome;
  EXPECT_EQ(goTaps_, 1);
  EXPECT_EQ(poll_->state(), net::DataTask::State::Running) << "the poll was open all along";
}

}  // namespace
