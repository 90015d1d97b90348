#include <gtest/gtest.h>

#include "Source/uikit/MTPopupViewController.h"
#include "Source/uikit/UIBarButtonItemRedemption.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

class PopupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::RunLoop::main().useManualClock();
    ui::Application::shared().reset();
    parent_ = std::make_shared<ui::ViewController>();
    navigation_ = ui::NavigationController::withRoot(parent_);
    window_ = ui::Window::create();
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    ui::Animator::shared().setCompletionsFinish(true);
    ui::Animator::shared().reset();
    window_.reset();
    ui::Application::shared().reset();
    foundation::RunLoop::main().reset();
  }
  std::shared_ptr<ui::ViewController> parent_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(PopupsTest, APopupCoversItsParentAndGivesTheBarBack) {
  auto popup = std::make_shared<MTPopupViewController>();
  popup->presentAsSubviewFromViewController(parent_, false);
  EXPECT_TRUE(navigation_->isNavigationBarHidden());
  EXPECT_TRUE(popup->restoreNavigationBar());
  EXPECT_EQ(popup->parentViewController(), parent_);
  EXPECT_EQ(popup->view()->frame().size, parent_->view()->bounds().size);
  EXPECT_EQ(popup->view()->alpha(), 1);
  EXPECT_EQ(popup->view()->backgroundColor(), ui::Color::black().withAlpha(0.6));
  // A fade reported unfinished still takes the popup away and runs the completion.
  ui::Animator::shared().setCompletionsFinish(false);
  bool done = false;
  popup->dismissSubview(true, [&done] { done = true; });
  foundation::RunLoop::main().advance(0.3);
  EXPECT_TRUE(done);
  EXPECT_FALSE(popup->parentViewController());
  EXPECT_FALSE(popup->view()->superview());
  EXPECT_FALSE(navigation_->isNavigationBarHidden());
}

TEST_F(PopupsTest, APopupOverAHiddenBarLeavesTheBarAlone) {
  navigation_->setNavigationBarHidden(true, false);
  auto popup = std::make_shared<MTPopupViewController>();
  popup->presentAsSubviewFromViewController(parent_, true);
  EXPECT_FALSE(popup->restoreNavigationBar());
  foundation::RunLoop::main().advance(0.3);
  EXPECT_EQ(popup->view()->alpha(), 1);
  popup->dismissSubview(false);
  EXPECT_TRUE(navigation_->isNavigationBarHidden());
}

TEST_F(PopupsTest, APlainPopupFadesInAndOut) {
  auto popup = std::make_shared<KVPopupView>();
  popup->addInView(window_, true);
  EXPECT_EQ(popup->superview(), window_);
  EXPECT_EQ(popup->frame(), window_->frame());
  popup->removeFromSuperviewAnimated(true);
  EXPECT_TRUE(popup->superview()) << "gone once the fade ends";
  foundation::RunLoop::main().advance(0.5);
  EXPECT_FALSE(popup->superview());
}

TEST(BarItemsTest, CloseAndBackItemsAndTheStatusBar) {
  auto close = UIBarButtonItemRedemption::closeBarButtonItem({});
  EXPECT_EQ(close->tintColor(), UIColorMerchant::MTDarkGrayColor());
  EXPECT_TRUE(close->image());
  auto back = UIBarButtonItemRedemption::backBarButtonItem({});
  EXPECT_EQ(back->tintColor(), UIColorMerchant::MTKolvaneGreenColor());
  EXPECT_EQ(back->imageInsets().top, 4);
  EXPECT_EQ(back->imageInsets().left, -8);
  UIBarButtonItemRedemption::makeStatusBarWhite();
  EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBarStyle::LightContent);
  UIBarButtonItemRedemption::makeStatusBarBlack();
  EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBarStyle::Default);
  EXPECT_EQ(UIBarButtonItemRedemption::systemVersionDependingModalPresentationStyle(),
            ui::ModalPresentationStyle::OverCurrentContext);
}

}  // namespace
