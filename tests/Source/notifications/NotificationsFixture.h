#pragma once

// The notifications subsystem against the sandbox: the router fixture (stored login, recorded
// tracking, small stand-in feature modules) with push-shown and push-opened recorded too, the
// notification centre and push service reset, and helpers for the logged-in merchant.

#include "Source/backend/KVBackEndClock.h"
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/notifications/KVMessagesManager.h"
#include "Source/notifications/PushManager.h"
#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/services/PushService.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Storyboard.h"
#include "sandbox/routes/MerchantScope.h"
#include "tests/Source/shell/router/RouterFixture.h"

namespace notifications_test {

using Idiom = ui::UserInterfaceIdiom;

class RecordingPushEvents : public router_test::RecordingSXEvents {
 public:
  explicit RecordingPushEvents(router_test::Calls calls) : RecordingSXEvents(calls), calls_(std::move(calls)) {}
  void SXTrackPushShown(const std::string& name) override { calls_->push_back("SX:pushShown:" + name); }
  void SXTrackPushOpened(const std::string& name) override { calls_->push_back("SX:pushOpened:" + name); }

 private:
  router_test::Calls calls_;
};

// A push manager that writes down what it is asked.
class RecordingPushManager : public PushManager {
 public:
  RecordingPushManager(std::string name, router_test::Calls calls) : name_(std::move(name)), calls_(std::move(calls)) {}
  std::string sxPushName() const override { return name_; }
  void handleNotificationInBackground(const std::optional<foundation::Json>&, const std::string& channel) override {
    calls_->push_back("background:" + channel + "@" + std::to_string(id()));
  }
  void handleNotificationInForeground(const std::optional<foundation::Json>&, const std::string& channel) override {
    calls_->push_back("foreground:" + channel + "@" + std::to_string(id()));
  }
  bool handleNotificationTap(const std::string& channel) override {
    calls_->push_back("tap:" + channel);
    return true;
  }
  std::optional<std::string> notificationText(const std::string&) override { return text; }
  std::string notificationImageName(const std::string&) override { return "ic_payment"; }
  std::uintptr_t id() const { return reinterpret_cast<std::uintptr_t>(this); }

  std::optional<std::string> text = std::string("Something happened");

 private:
  std::string name_;
  router_test::Calls calls_;
};

class NotificationsFixture : public router_test::RouterFixture {
 public:
  void SetUp() override {
    RouterFixture::SetUp();
    // Each test is a run of its own: nothing heard yet of the back end's clock.
    KVBackEndClock::reset();
    // The sandbox's business data is relative to the real time (bookings a day or two ahead):
    // the manual clock starts there.
    const double unixNow = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    foundation::RunLoop::main().useManualClock(std::floor(unixNow) - foundation::kReferenceDateOffset);
    Tracking::setSharedInstance(std::make_shared<Tracking>(std::make_shared<router_test::RecordingGAEvents>(calls_),
                                                           std::make_shared<RecordingPushEvents>(calls_)));
    services::LocalNotificationCenter::shared().reset();
    services::PushService::shared().reset();
    KVMessagesManager::sharedInstance().resetForTesting();
  }
  void TearDown() override {
    services::LocalNotificationCenter::shared().reset();
    services::PushService::shared().reset();
    KVMessagesManager::sharedInstance().resetForTesting();
    // A test's own registration manager judges no push of the next test.
    KVPushRegistrationManagerProtocol::setShared(nullptr);
    RouterFixture::TearDown();
  }

  // The back end's clock now, as its pushes carry it (seconds since 2001, with the fraction).
  static double backEndNow() {
    const double unixNow = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return unixNow + static_cast<double>(sandbox::clockOffsetSeconds()) - foundation::kReferenceDateOffset;
  }
  // The back end's clock goes on `seconds`, as time passes there: what it sends from then on is
  // past the second in which it answered what it answered so far.
  static void backEndMovesOn(std::int64_t seconds = 2) {
    sandbox::setClockOffset(sandbox::clockOffsetSeconds() + seconds);
  }

  // Logged in with the dashboard shown and the merchant's dashboard information loaded.
  std::shared_ptr<MTFeatureRouter> loggedInWithDashboard(Idiom idiom, StoredLogin login = {}) {
    auto router = loggedInRouter(idiom, login);
    if (auto merchant = currentMerchant(); merchant && !merchant->dashboardInfo()) {
      merchant->setDashboardInfo(KVDashboardInfo::createEntity());
    }
    return router;
  }
  static std::shared_ptr<KVMerchant> currentMerchant() {
    auto configuration = KVConfigurationManager::sharedMananger().configuration();
    auto user = configuration ? configuration->appUser() : nullptr;
    return user ? user->merchantLogin() : nullptr;
  }

  static services::LocalNotificationCenter& center() { return services::LocalNotificationCenter::shared(); }

  // Taps what shows the text (a label's or a button's), once it shows, at its centre as a finger
  // would: a label takes no touch, what holds it does.
  void tapText(const std::string& text) {
    std::shared_ptr<ui::View> found;
    ASSERT_TRUE(waitFor([&] {
      settle(0.05);
      ui::Interaction::layout();
      found = shownWithText(window_, text);
      return found != nullptr;
    })) << text;
    const ui::Rect frame = found->convertRectTo(found->bounds(), nullptr);
    ASSERT_TRUE(ui::Interaction::tapAt({frame.midX(), frame.midY()})) << text;
  }
  // The tablet's account menu from the top bar; the phone's settings presented over the home
  // screen as the phone dashboard's settings button presents them (the home screen here is a
  // stand-in, whose own settings item shows them in place of it).
  void openAccountScreen(Idiom idiom) {
    if (idiom == Idiom::Pad) {
      const auto items = split()->detailContainerViewController()->navigationItem()->rightBarButtonItems();
      ASSERT_FALSE(items.empty());
      ASSERT_TRUE(ui::Interaction::tapBarButtonItem(items.back()));
      return;
    }
    auto navigation =
        std::dynamic_pointer_cast<ui::NavigationController>(router_->mtRootViewController()->visibleViewController());
    ASSERT_TRUE(navigation);
    auto settings = ui::Storyboard::named("KVSettings");
    ASSERT_TRUE(settings);
    navigation->viewControllers().front()->present(settings->instantiateInitialViewController(), true);
  }
  // Confirms the log-out offered on the account screen, as the merchant does.
  void confirmLogOut(Idiom idiom) {
    openAccountScreen(idiom);
    tapText("Log out");
    ASSERT_TRUE(waitFor([] {
      settle(0.05);
      return ui::Interaction::visibleAlert() != nullptr;
    }));
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Log out"));
  }
  std::vector<std::string> callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& call : *calls_) {
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    }
    return found;
  }
  // The banners on the key window, topmost last.
  std::vector<std::shared_ptr<NotificationView>> banners() const {
    std::vector<std::shared_ptr<NotificationView>> found;
    if (!window_) return found;
    for (const auto& view : window_->subviews()) {
      if (auto banner = std::dynamic_pointer_cast<NotificationView>(view)) found.push_back(banner);
    }
    return found;
  }
  // The titles of the banners on screen, step by step of 0.05 s of the manual clock for `seconds`
  // (`at` runs before each step with the time watched so far): which one was seen and for how
  // long, in turn; never two at once.
  std::vector<std::pair<std::string, double>> watchBanners(double seconds, const std::function<void(double)>& at = {}) {
    std::vector<std::pair<std::string, double>> seen;
    for (int step = 0; step * 0.05 < seconds - 1e-9; ++step) {
      if (at) at(step * 0.05);
      settle(0.05);
      const auto onScreen = banners();
      EXPECT_LE(onScreen.size(), 1u) << "one at a time, at " << step * 0.05 << " s";
      if (onScreen.empty()) continue;
      const std::string title = onScreen.front()->title();
      if (seen.empty() || seen.back().first != title) seen.push_back({title, 0});
      seen.back().second += 0.05;
    }
    return seen;
  }
  // Writes a PNG of the key window when MC_NOTIF_PNG_DIR is set.
  void render(const std::string& name) const {
    const char* folder = std::getenv("MC_NOTIF_PNG_DIR");
    if (!folder || !*folder || !window_) return;
    ui::Interaction::layout();
    EXPECT_TRUE(ui::Renderer::renderToPNG(*window_, std::string(folder) + "/" + name + ".png"));
  }
};

}  // namespace notifications_test
