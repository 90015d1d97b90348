/*
 * Presents popups over a view controller inside a navigation controller, and checks the bar
 * buttons, the status bar style and the search view of the navigation bar. The fixture puts the
 * run loop on a manual clock, so a fade moves on when a test calls advance and the state before
 * and after its end can both be checked. A popup hides the navigation bar while it is up and
 * remembers whether it has to bring it back. The search test reuses this fixture for its parent
 * view and window.
 */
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
    // The clock is switched before any view exists, so no animation can start on real time.
    foundation::RunLoop::main().useManualClock();
    ui::Application::shared().reset();
    parent_ = std::make_shared<ui::ViewController>();
    // The popup is handed only parent_, so the navigation bar it hides has to be found through
    // this controller.
    navigation_ = ui::NavigationController::withRoot(parent_);
    window_ = ui::Window::create();
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    // One test makes fades report that they did not finish. The animator is shared, so the normal
    // setting is put back here for the tests that follow.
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
  // The popup found the bar visible and hid it, so it owes the bar back when it is dismissed.
  EXPECT_TRUE(popup->restoreNavigationBar());
  EXPECT_EQ(popup->parentViewController(), parent_);
  EXPECT_EQ(popup->view()->frame().size, parent_->view()->bounds().size);
  EXPECT_EQ(popup->view()->alpha(), 1);
  // The dimming sits in the background colour and not in the view's alpha, which stays 1;
  // otherwise the popup's content would turn translucent too.
  EXPECT_EQ(popup->view()->backgroundColor(), ui::Color::black().withAlpha(0.6));
  // A fade reported unfinished still takes the popup away and runs the completion.
  ui::Animator::shared().setCompletionsFinish(false);
  bool done = false;
  // The completion runs inside the advance call below, while the captured flag is still in scope.
  popup->dismissSubview(true, [&done] { done = true; });
  foundation::RunLoop::main().advance(0.3);
  EXPECT_TRUE(done);
  EXPECT_FALSE(popup->parentViewController());
  EXPECT_FALSE(popup->view()->superview());
  EXPECT_FALSE(navigation_->isNavigationBarHidden());
}

TEST_F(PopupsTest, APopupOverAHiddenBarLeavesTheBarAlone) {
  // Hiding the bar beforehand is the point of this test: the popup finds it hidden, records that
  // nothing has to be restored, and its dismissal must not reveal a bar the screen had hidden
  // itself.
  navigation_->setNavigationBarHidden(true, false);
  auto popup = std::make_shared<MTPopupViewController>();
  popup->presentAsSubviewFromViewController(parent_, true);
  EXPECT_FALSE(popup->restoreNavigationBar());
  foundation::RunLoop::main().advance(0.3);
  EXPECT_EQ(popup->view()->alpha(), 1);
  // Without animation the dismissal needs no clock step before the check.
  popup->dismissSubview(false);
  EXPECT_TRUE(navigation_->isNavigationBarHidden());
}

TEST_F(PopupsTest, APlainPopupFadesInAndOut) {
  auto popup = std::make_shared<KVPopupView>();
  popup->addInView(window_, true);
  EXPECT_EQ(popup->superview(), window_);
  EXPECT_EQ(popup->frame(), window_->frame());
  // The clock has not moved since addInView, so the fade-out starts before the fade-in has run.
  // The popup must still leave its window at the end.
  popup->removeFromSuperviewAnimated(true);
  EXPECT_TRUE(popup->superview()) << "gone once the fade ends";
  foundation::RunLoop::main().advance(0.5);
  EXPECT_FALSE(popup->superview());
}

TEST(BarItemsTest, CloseAndBackItemsAndTheStatusBar) {
  // An empty handler is accepted when the item is created.
  auto close = UIBarButtonItemRedemption::closeBarButtonItem({});
  EXPECT_EQ(close->tintColor(), UIColorMerchant::MTDarkGrayColor());
  EXPECT_TRUE(close->image());
  auto back = UIBarButtonItemRedemption::backBarButtonItem({});
  EXPECT_EQ(back->tintColor(), UIColorMerchant::MTKolvaneGreenColor());
  EXPECT_EQ(back->imageInsets().top, 4);
  // A negative left inset shifts the image 8 points to the left of its normal place.
  EXPECT_EQ(back->imageInsets().left, -8);
  UIBarButtonItemRedemption::makeStatusBarWhite();
  EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBarStyle::LightContent);
  UIBarButtonItemRedemption::makeStatusBarBlack();
  EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBarStyle::Default);
  EXPECT_EQ(UIBarButtonItemRedemption::systemVersionDependingModalPresentationStyle(),
            ui::ModalPresentationStyle::OverCurrentContext);
}

}  // namespace

#include "Source/uikit/KVNavigationBarSearchView.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Button.h"

namespace {

// Logs the notifications and plays back prepared answers. The question about changing characters
// is answered but not logged, so the log holds just what the view reports.
class RecordingSearchDelegate : public KVNavigationBarSearchViewDelegate {
 public:
  // There are three states: yes, no, and unset for a delegate that gives no answer. The search
  // view treats unset as a refusal.
  std::optional<bool> allowChanges;
  std::optional<bool> allowReturn;
  std::vector<std::string> calls;
  std::optional<bool> searchViewShouldChangeCharactersInRange(KVNavigationBarSearchView&, ui::Range,
                                                              const std::string&) override {
    return allowChanges;
  }
  void searchViewTextDidChange(KVNavigationBarSearchView&, const std::string& text) override {
    calls.push_back("change:" + text);
  }
  void searchViewTextDidBeginEditing(KVNavigationBarSearchView&) override { calls.push_back("begin"); }
  void searchViewTextDidCancelEditing(KVNavigationBarSearchView&) override { calls.push_back("cancel"); }
  std::optional<bool> searchViewShouldReturnSearchTerm(KVNavigationBarSearchView&, const std::string& text) override {
    calls.push_back("return:" + text);
    return allowReturn;
  }
};

TEST_F(PopupsTest, TheSearchViewAsksItsDelegateForEveryChange) {
  auto search = KVNavigationBarSearchView::create({0, 0, 320, 44});
  parent_->view()->addSubview(search);
  auto delegate = std::make_shared<RecordingSearchDelegate>();
  search->setDelegate(delegate);
  EXPECT_EQ(search->searchTerm(), std::nullopt) << "an empty field has no term";
  // The tap gives the field the keyboard, which the typing below relies on, and accounts for the
  // "begin" entry in the log.
  ui::Interaction::tap(search->searchTextField());
  ui::Interaction::type("ab");
  EXPECT_EQ(search->searchTextField()->text(), "") << "without the delegate's answer nothing changes";
  delegate->allowChanges = true;
  ui::Interaction::type("ab");
  EXPECT_EQ(search->searchTerm(), "ab");
  // The two letters are typed as separate keys, so there are two change entries. The refused
  // attempt left none, which shows that a change is reported only after it was allowed.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"begin", "change:a", "change:ab"}));
  delegate->allowReturn = true;
  ui::Interaction::pressReturn();
  EXPECT_EQ(delegate->calls.back(), "return:ab");
  // Cancelling both sets the view's own flag and tells the delegate, and here it is the last entry
  // in the log.
  ui::Interaction::tap(search->cancelButton());
  EXPECT_TRUE(search->cancelled());
  EXPECT_EQ(delegate->calls.back(), "cancel");
}

}  // namespace
