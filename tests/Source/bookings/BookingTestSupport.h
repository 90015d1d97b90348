#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVRequestDoor.h"
#include "Source/backend/KVAPI.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/backend/model/KVBooking.h"
#include "Source/bookings/MTBookingModules.h"
#include "Source/bookings/Module/MTBookingPresenter.h"
#include "Source/bookings/Module/MTBookingViewProtocol.h"
#include "Source/bookings/Pending/KVBookingPendingController.h"
#include "Source/bookings/Pending/KVBookingReplyStore.h"
#include "Source/shell/KVAppDelegate.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "sandbox/Fault.h"
#include "tests/support/FeatureSandboxFixture.h"

inline constexpr const char* kBlueDoorUUID = "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01";

inline std::string requestsPath() {
  // Appended in place: gcc 12 at -O1 takes the temporaries of `+` for an overflow.
  std::string path = "v2/merchants/";
  path.append(kBlueDoorUUID).append("/booking/reservation_requests");
  return path;
}
inline std::string requestPath(const std::string& bookingId) { return requestsPath() + "/" + bookingId; }

// The bookings screen as a test double: every call written down.
class FakeBookingView : public ui::ViewController, public MTBookingViewProtocol {
 public:
  void showProgress() override { calls.push_back("showProgress"); }
  void hideProgress() override { calls.push_back("hideProgress"); }
  void updateViewWithBookingRepresentations(const std::vector<MTBookingDayRepresentation>& days) override {
    calls.push_back("updateViewWithBookingRepresentations");
    this->days = days;
  }
  void updatePendingBookings() override { calls.push_back("updatePendingBookings"); }
  void updatePendingBookingAtIndex(std::size_t index) override {
    calls.push_back("updatePendingBookingAtIndex " + std::to_string(index));
  }
  void deletePendingBookingAtIndex(std::size_t index) override {
    calls.push_back("deletePendingBookingAtIndex " + std::to_string(index));
  }
  void showPending() override { calls.push_back("showPending"); }
  void showCalendar() override { calls.push_back("showCalendar"); }
  void showPendingNumber(std::uint64_t count) override {
    calls.push_back("showPendingNumber " + std::to_string(count));
    badge = count;
  }
  void showError(const MTAbstractError& error) override {
    calls.push_back("showError " + std::to_string(error.code()));
    errors.push_back(error);
  }
  void showCompleteDescriptionForPendingBooking(const MTPendingBookingDO& booking) override {
    calls.push_back("showCompleteDescription " + booking.identifier);
  }
  bool saw(const std::string& call) const {
    for (const auto& made : calls) {
      if (made == call) return true;
    }
    return false;
  }

  std::vector<std::string> calls;
  std::vector<MTBookingDayRepresentation> days;
  std::vector<MTAbstractError> errors;
  std::uint64_t badge = 0;
};

// The sandbox with Blue Door Bakery logged in, on a manual clock that starts at the real time
// (the sandbox's demo bookings are placed relative to it).
class BookingSandboxTest : public FeatureSandboxFixture {
 protected:
  void SetUp() override {
    FeatureSandboxFixture::SetUp();
    auto& loop = foundation::RunLoop::main();
    loop.useManualClock(std::floor(loop.now()));
    logInOwner();
    KVBasicStore::setNilNumber(std::optional<double>(), "kPendingBookingsCount");
    KVBookingPendingController::bookingController().reset();
    forgetKeptReplies();
  }
  void TearDown() override {
    KVBookingPendingController::bookingController().reset();
    forgetKeptReplies();
    FeatureSandboxFixture::TearDown();
  }
  // Another device of the merchant declines the request straight at the back end.
  static void declinedElsewhere(const std::string& id) { answeredElsewhere(id, "merchant_declined"); }
  // Another device of the merchant answered the request: the back end holds `status` for it.
  static void answeredElsewhere(const std::string& id, const std::string& status) {
    sandbox().data().updateKeepingVouchers([&](foundation::Json& all) {
      for (auto& booking : all["bookings"]) {
        if (booking.value("id", std::string()) == id) booking["status"] = status;
      }
    });
  }
  // The request's windows become one, from `start` (an absolute time) for `length` seconds, its
  // service as long as before; an agreed time moves with it.
  static void windowAt(const std::string& id, foundation::Date start, long long length) {
    windowsAt(id, {{start, length}});
  }
  struct Window {
    foundation::Date start;
    long long length;  // seconds
  };
  // The request's windows become these, in this order, its service as long as before; an agreed
  // time moves to the first.
  static void windowsAt(const std::string& id, const std::vector<Window>& windows) {
    sandbox().data().updateKeepingVouchers([&](foundation::Json& all) {
      for (auto& booking : all["bookings"]) {
        if (booking.value("id", std::string()) != id || windows.empty()) continue;
        const auto& segments = booking["possibleSegments"];
        const long long duration =
            segments.empty() ? windows[0].length : segments[0].value("duration", windows[0].length);
        auto placed = foundation::Json::array();
        for (const auto& window : windows) {
          placed.push_back(
              {{"start", NSDateAddon::strFromZ(window.start)}, {"duration", duration}, {"length", window.length}});
        }
        booking["possibleSegments"] = std::move(placed);
        if (booking.contains("selectedSegment") && booking["selectedSegment"].is_object()) {
          booking["selectedSegment"]["start"] = NSDateAddon::strFromZ(windows[0].start);
        }
      }
    });
  }
  // How many visible labels under the view show the text.
  static std::size_t labelsShowing(const ui::View& view, const std::string& text) {
    if (view.isHidden() || view.alpha() == 0) return 0;
    std::size_t count = 0;
    if (const auto* label = dynamic_cast<const ui::Label*>(&view); label && label->text() == text) ++count;
    for (const auto& subview : view.subviews()) count += labelsShowing(*subview, text);
    return count;
  }
  // The back end goes out of reach (nothing listens where the server is) or comes back.
  void backEndReachable(bool up) {
    configuration_->appCountry()->server()->setUrl(up ? baseURL() : std::string("https://127.0.0.1:1/"));
    KVAPI::refreshConfiguration();
  }
  // The next start of the application: nothing of this run's memory is left (the queue, the
  // stored bookings, what was read from disk) but the files; the merchant's dashboard shows.
  void nextStart(const std::string& user = "owner@bluedoor.example", const std::string& password = "bluedoor-demo",
                 bool backEndUp = true) {
    KVBookingPendingController::bookingController().reset();
    // Nothing waits at the request door of a run that ended, nor holds a booking for it.
    KVRequestDoor::reset();
    KVBookingAPIClient::forgetHolds();
    KVBookingReplyStore::shared().reloadForTesting();
    KVUnsettledActions::shared().forgetAll();
    KVModel::cleanUp();
    ASSERT_TRUE(KVModel::setUpInMemoryStore());
    KVConfigurationManager::sharedMananger().setConfiguration(nullptr);
    configuration_ = KVConfiguration::createEntity();
    configuration_->setClient_id(std::string(kClientId));
    useUS();
    ASSERT_TRUE(logIn(user, password));
    if (!backEndUp) backEndReachable(false);
    MTBookingModules::registerModules();
    MTNotificationManager::postDashboardReadyNotification();
  }
  // The application ends, as the platform ends it (window closed, run over, signal).
  static void quit() {
    MTBookingModules::registerModules();
    auto& application = ui::Application::shared();
    application.setDelegate(std::make_shared<KVAppDelegate>());
    application.terminate();
    application.setDelegate(nullptr);
  }
  // The texts of the notices shown so far (the quit's among them).
  static std::vector<std::string> toldNotices() {
    std::vector<std::string> told;
    for (const auto& notice : services::LocalNotificationCenter::shared().presented()) {
      told.push_back(notice.alertBody.value_or(""));
    }
    return told;
  }
  // The request's status as the back end holds it.
  static std::string backEndStatus(const std::string& id) {
    std::string status = "absent";
    sandbox().data().read([&](const foundation::Json& all) {
      for (const auto& booking : all.value("bookings", foundation::Json::array())) {
        if (booking.value("id", std::string()) == id) status = booking.value("status", std::string());
      }
    });
    return status;
  }
  // No reply kept on disk from another test.
  static void forgetKeptReplies() {
    KVBookingReplyStore::shared().reloadForTesting();
    std::error_code ignored;
    std::filesystem::remove(KVBookingReplyStore::filePath(), ignored);
  }

  // The module with the double as its view.
  std::shared_ptr<MTBookingPresenter> makeModule() {
    auto presenter = MTBookingPresenter::presenterWithConfiguredDependencies();
    view_ = std::make_shared<FakeBookingView>();
    presenter->setView(view_);
    return presenter;
  }
  // Asks for the pending list and waits for its answer.
  void loadPending(const std::shared_ptr<MTBookingPresenter>& presenter) {
    view_->calls.clear();
    presenter->eventUpdatePendingView();
    ASSERT_TRUE(waitFor([&] { return view_->saw("hideProgress"); }));
  }
  std::vector<sandbox::RecordedRequest> puts(const std::string& bookingId) {
    return sandbox().requests("PUT", requestPath(bookingId));
  }
  static foundation::Json body(const sandbox::RecordedRequest& request) {
    return foundation::Json::parse(request.body, nullptr, false);
  }
  static void advance(double seconds) { foundation::RunLoop::main().advance(seconds); }
  // The listings that asked the back end whether a request is confirmed.
  static std::size_t confirmedChecks() {
    std::size_t count = 0;
    for (const auto& request : sandbox().requests("GET", requestsPath())) {
      if (request.queryValues("statuses[]") == std::vector<std::string>{"confirmed"}) ++count;
    }
    return count;
  }

  std::shared_ptr<FakeBookingView> view_;
};
