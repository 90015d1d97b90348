#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ApplicationMain.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

using ui::testing::UiTest;

class CountingView : public ui::View {
 public:
  using ui::View::View;
  void layoutSubviews() override { ++layouts; }
  int layouts = 0;
};

class WindowDelegate : public ui::ApplicationDelegate {
 public:
  bool didFinishLaunching(const std::map<std::string, std::string>&) override {
    window_ = ui::Window::create();
    window_->setRootViewController(std::make_shared<ui::ViewController>());
    window_->makeKeyAndVisible();
    view = std::make_shared<CountingView>(ui::Rect{0, 0, 100, 100});
    window_->rootViewController()->view()->addSubview(view);
    return true;
  }
  std::shared_ptr<ui::Window> window() const override { return window_; }
  std::shared_ptr<CountingView> view;

 private:
  std::shared_ptr<ui::Window> window_;
};

using ApplicationMainTest = UiTest;

// Without a window host nothing draws; the windows are laid out at the end of every pass all the
// same, as they are when a host draws them.
TEST_F(ApplicationMainTest, HeadlessPassesLayOutTheShownWindows) {
  auto delegate = std::make_shared<WindowDelegate>();
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ASSERT_EQ(::write(pipeEnds[1], "x", 1), 1);
  // The byte is never read: the source fires once per pass, between two passes' ends.
  auto& loop = foundation::RunLoop::main();
  int wakes = 0;
  int layoutsBefore = 0;
  int layoutsAfter = 0;
  foundation::EventSourceId source = 0;
  source = loop.addEventSource(pipeEnds[0], POLLIN, [&](short) {
    ++wakes;
    if (wakes == 1) {
      delegate->view->setNeedsLayout();
      layoutsBefore = delegate->view->layouts;
      return;
    }
    layoutsAfter = delegate->view->layouts;
    foundation::RunLoop::main().removeEventSource(source);
    foundation::RunLoop::main().stop();
  });
  ui::ApplicationMain(delegate);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  ASSERT_EQ(wakes, 2);
  EXPECT_EQ(layoutsAfter, layoutsBefore + 1);
}

}  // namespace
