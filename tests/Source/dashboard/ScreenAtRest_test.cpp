// A screenshot is taken once the screen is at rest, as the application's --screenshot waits for
// it. A view that moves by steps of a timer of its own keeps the screen from rest until it has
// finished, so that the picture never shows it part of the way: the dashboards' redemption ring
// (the phone's card, the tablet's box), a slider switch's knob, a row of pages settling on one.
// All on the manual clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Source/dashboard/Graph/KVCircularGraph.h"
#include "app/ScreenRest.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/DataTask.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedSliderSwitch.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/Source/dashboard/DashboardFixture.h"

namespace dashboard_test {
namespace {

class ScreenAtRestTest : public DashboardFixture {
 protected:
  // The ring shown on the window that has a share to fill.
  static std::shared_ptr<KVCircularGraph> ringIn(const std::shared_ptr<ui::View>& view) {
    if (!view || view->isHidden()) return nullptr;
    if (auto ring = std::dynamic_pointer_cast<KVCircularGraph>(view); ring && ring->value() > 0) return ring;
    for (const auto& child : view->subviews()) {
      if (auto ring = ringIn(child)) return ring;
    }
    return nullptr;
  }

  // Asks for rest as a screenshot does, then steps the clock by 0.05 s (letting answers come) until
  // the wait ends, for 10 s at most. `moving` tells whether the view still moves; it must not when
  // the wait ends, and it must have moved when the wait began. The answer may come after this gave
  // up: it keeps `moving` (which holds the view, not the test's locals) and writes what it shares.
  void expectRestOnlyOnceStill(std::function<bool()> moving) {
    ASSERT_TRUE(moving()) << "the view moves when the picture is asked for";
    struct Rest {
      bool ended = false, atRest = false, stillAtEnd = false;
    };
    auto rest = std::make_shared<Rest>();
    whenScreenAtRest(60, [rest, moving](bool atRest) {
      rest->ended = true;
      rest->atRest = atRest;
      rest->stillAtEnd = !moving();
    });
    double waited = 0;
    for (; !rest->ended && waited < 10; waited += 0.05) {
      settle(0.05);
      if (net::DataTask::awaitedTaskCount() > 0) {
        ASSERT_TRUE(waitFor([] { return net::DataTask::awaitedTaskCount() == 0; }));
      }
    }
    ASSERT_TRUE(rest->ended) << "never at rest";
    EXPECT_TRUE(rest->atRest);
    EXPECT_TRUE(rest->stillAtEnd) << "the picture was taken after " << waited << " s, with the view still moving";
  }
};

// The redemption share's ring after a login, asked for as soon as the figures are in: the picture
// waits for it to be full, on the phone's card and in the tablet's box.
TEST_F(ScreenAtRestTest, TheDashboardsRingIsFullInAPictureTakenAtRest) {
  for (Idiom idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Phone ? "phone" : "tablet");
    loggedInRouter(idiom);
    ui::Interaction::layout();
    std::shared_ptr<KVCircularGraph> ring;
    // The ring starts filling once its figures are in and its box is laid out, which a loaded
    // machine may bring after the login's own steps: the clock moves a hundredth of a second at a
    // time until then, so that the ring is caught at its start.
    const auto filling = [&] {
      ring = ringIn(window_);
      return ring && ring->hasTimer();
    };
    for (int step = 0; step < 1000 && !filling(); ++step) {
      ASSERT_TRUE(waitFor([&] { return filling() || net::DataTask::awaitedTaskCount() == 0; }));
      if (filling()) break;
      settle(0.01);
    }
    if (!filling() && ring && ring->currentPercentage() >= ring->value()) {
      // A loaded machine may have brought the figures while the login's own steps moved the
      // clock, and the ring is full already: it fills again as new figures make it.
      ring->setup();
    }
    ASSERT_TRUE(filling()) << "no ring filling";
    // Whatever else the login asked for is in before the picture is asked for.
    ASSERT_TRUE(waitFor([] { return net::DataTask::awaitedTaskCount() == 0; }));
    EXPECT_LT(ring->currentPercentage(), ring->value());
    expectRestOnlyOnceStill([ring] { return ring->currentPercentage() < ring->value(); });
    settleRequests();
  }
}

// Views of the platform that step their own motion: the knob of a slider switch sliding to the
// segment tapped, a row of pages (the tablet dashboard's boxes) settling on the next one after a
// drag let go between two.
TEST_F(ScreenAtRestTest, AViewSteppingItsOwnMotionKeepsTheScreenFromRestUntilItStops) {
  auto root = std::make_shared<ui::ViewController>();
  auto window = ui::Window::create();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  {
    SCOPED_TRACE("a slider switch's knob");
    auto slider = std::make_shared<ui::SegmentedSliderSwitch>(std::vector<std::string>{"Code", "Name"},
                                                               ui::Rect(20, 100, 280, 40));
    root->view()->addSubview(slider);
    const ui::Rect name = slider->segmentRect(1);
    ASSERT_TRUE(ui::Interaction::tapAt(slider->convertPointTo(name.center(), window.get())));
    expectRestOnlyOnceStill([slider] { return slider->isSliding(); });
    EXPECT_EQ(slider->selectedIndex(), 1);
    slider->removeFromSuperview();
  }
  {
    SCOPED_TRACE("a row of pages let go between two");
    auto pages = std::make_shared<ui::ScrollView>(ui::Rect(0, 100, 320, 200));
    pages->setContentSize({960, 200});
    pages->setPagingEnabled(true);
    root->view()->addSubview(pages);
    ASSERT_TRUE(ui::Interaction::beginDrag(pages));
    // Past the middle of the first page: it settles on the second.
    ASSERT_TRUE(ui::Interaction::moveDrag({-200, 0}));
    ASSERT_TRUE(ui::Interaction::endDrag({0, 0}, 0.4));
    expectRestOnlyOnceStill([pages] { return pages->isDecelerating(); });
    EXPECT_EQ(pages->contentOffset().x, 320) << "on the next page";
    pages->removeFromSuperview();
  }
}

// Work the loop has still to run when the picture is asked for (an answer's follow-up posted from
// its completion, which posts the next step) may start a motion: the picture waits for that motion
// too, not only for what moves at the moment it is asked for.
TEST_F(ScreenAtRestTest, AMotionThatWorkStillQueuedStartsKeepsTheScreenFromRest) {
  struct Motion {
    std::unique_ptr<ui::TimedAnimation> stepping;
    bool started = false;
  };
  auto motion = std::make_shared<Motion>();
  auto& loop = foundation::RunLoop::main();
  loop.post([motion] {
    foundation::RunLoop::main().post([motion] {
      motion->stepping = std::make_unique<ui::TimedAnimation>();
      motion->started = true;
      foundation::RunLoop::main().postAfter(0.5, [motion] { motion->stepping.reset(); });
    });
  });
  struct Picture {
    bool taken = false, afterTheMotion = false;
  };
  auto picture = std::make_shared<Picture>();
  whenScreenAtRest(60, [picture, motion](bool atRest) {
    picture->taken = atRest;
    picture->afterTheMotion = motion->started && !motion->stepping;
  });
  for (double waited = 0; waited < 10 && !picture->taken; waited += 0.05) settle(0.05);
  ASSERT_TRUE(picture->taken) << "never at rest";
  EXPECT_TRUE(picture->afterTheMotion) << "the picture was taken before the motion on its way, or during it";
}

}  // namespace
}  // namespace dashboard_test
