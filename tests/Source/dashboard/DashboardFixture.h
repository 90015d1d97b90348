#pragma once

// The dashboard against the sandbox's demo merchant: the router fixture (stored-login helpers,
// the router on either idiom) with the dashboard's modules registered, the shared data manager
// and the last-good cache emptied, and tracking recorded with values and click data.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/dashboard/Data/MTDashboardDataManager.h"
#include "Source/dashboard/MTDashboardModules.h"
#include "Source/dashboard/Module/MTDashboardInteractor.h"
#include "Source/dashboard/Phone/KVDashboardViewController.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/tracking/GATrackingServiceProtocol.h"
#include "platform/foundation/Json.h"
#include "platform/net/DataTask.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Renderer.h"
#include "tests/Source/shell/router/RouterFixture.h"

namespace dashboard_test {

using Idiom = ui::UserInterfaceIdiom;

// Analytics events ("GA:category/action/label/value") and Spoorix clicks ("SX:widget/content"
// and, with data, "SX:widget/content {key=value,...} @position").
class Recorder : public GATrackingServiceProtocol, public SXTrackingServiceProtocol {
 public:
  void GASetupDebugConfigurationEnabled(bool) override {}
  void GAStartTrackerWithId(const std::string&, double, bool, unsigned) override {}
  void GASendAndSetScreenName(const std::string&) override {}
  void GASendEventWithCategory(const std::string& category, const std::string& action,
                               const std::optional<std::string>& label, std::optional<long long> value) override {
    events.push_back("GA:" + category + "/" + action + "/" + label.value_or("-") + "/" +
                     (value ? std::to_string(*value) : "-"));
  }
  std::string GAVersionInfo() override { return {}; }

  void SXSetupDebugConfigurationEnabled(bool, const std::string&) override {}
  void SXDebugLog(bool) override {}
  void SXTrackKVViewControllerPage(const std::string&) override {}
  void SXTrackClick(const std::string& widget, const std::string& content) override {
    events.push_back("SX:" + widget + "/" + content);
  }
  void SXTrackClick(const std::string& widget, const std::string& content, const std::optional<ClickData>& data,
                    std::uint64_t position, const std::optional<std::string>& type) override {
    std::string text = "SX:" + widget + "/" + content + " {";
    if (data) {
      bool first = true;
      for (const auto& [key, value] : *data) {
        text += (first ? "" : ",") + key + "=" + value;
        first = false;
      }
    }
    text += "} @" + std::to_string(position) + (type ? " " + *type : "");
    events.push_back(text);
  }
  void SXTrackExperiment(const std::string&, const std::string&, const std::string&, std::uint64_t) override {}
  void SXTrackPushShown(const std::string&) override {}
  void SXTrackPushOpened(const std::string&) override {}
  void SXTrackDeeplinkAlertShown(const std::string&) override {}
  void SXUpdateUserId(const std::optional<std::string>&) override {}
  void SXUpdateMerchantId(const std::optional<std::string>&) override {}
  void SXUpdateSessionWithReferralSource(const std::string&, const std::optional<std::string>&) override {}
  void SXCleanupSessionWithReferralSource(const std::string&) override {}
  std::optional<std::string> SXPageNameForPageId(const std::string& pageId) override { return pageId; }

  // The events that start with the prefix.
  std::vector<std::string> with(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& e : events) {
      if (e.rfind(prefix, 0) == 0) found.push_back(e);
    }
    return found;
  }
  std::vector<std::string> events;
};

class DashboardFixture : public router_test::RouterFixture {
 public:
  void SetUp() override {
    RouterFixture::SetUp();
    recorder_ = std::make_shared<Recorder>();
    Tracking::setSharedInstance(std::make_shared<Tracking>(recorder_, recorder_));
    MTDashboardModules::registerModules();
    resetDashboardData();
  }
  void TearDown() override {
    // Requests still under way end first: the loop's reset would cut the network engine's.
    waitFor([&] { return allClosed(); });
    settle(0.5);
    resetDashboardData();
    KVDashboardViewController::setOnboardingCheck(nullptr);
    RouterFixture::TearDown();
  }

  static void resetDashboardData() {
    MTDashboardDataManager::sharedDataManager()->dropMerchantData();
    MTDashboardInteractor::lastGoodCache().clear();
  }

  // The current country switches these features off (none: every feature on).
  void disableFeatures(const std::vector<std::string>& names) {
    store::Array list;
    for (const auto& name : names) list.emplace_back(name);
    configuration()->appCountry()->setDisabledFeatures(store::Value(list));
  }

  // Runs the loop until the condition holds (requests to the sandbox), then lets late work run.
  void settleUntil(const std::function<bool()>& done) {
    ASSERT_TRUE(waitFor(done)) << "no answer came";
    settle(0.5);
  }

  // The requests sent so far whose path holds the part, in the order they were sent.
  std::vector<std::string> sentPaths() const {
    std::vector<std::string> paths;
    for (const auto& record : performance_->records()) paths.push_back(record.url);
    return paths;
  }
  std::size_t sentCount(const std::string& part) const {
    std::size_t n = 0;
    for (const auto& path : sentPaths()) n += path.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
  // Closed records and no answer still on its way to its completion (a large one is read off the
  // main loop after its record closed, and what its completion sends comes after).
  bool allClosed() const {
    for (const auto& record : performance_->records()) {
      if (!record.closed) return false;
    }
    return net::DataTask::awaitedTaskCount() == 0;
  }
  std::string openRequests() const {
    std::string open;
    for (const auto& record : performance_->records()) {
      if (!record.closed) open += record.url.substr(0, record.url.find('?')) + " ";
    }
    return open;
  }
  // Waits until every request sent so far (and those its answers send) has been answered.
  void settleRequests() {
    for (int round = 0; round < 6; ++round) {
      ASSERT_TRUE(waitFor([&] { return allClosed(); })) << "requests still open: " << openRequests();
      settle(0.5);
      if (allClosed()) return;
    }
  }

  // Renders the window to MC_DASHBOARD_PNG_DIR/<name>.png when that is set (for a look).
  void render(const std::string& name) {
    ui::Interaction::layout();
    auto image = ui::Renderer::render(*window_, 1);
    ASSERT_TRUE(image) << name;
    if (const char* dir = std::getenv("MC_DASHBOARD_PNG_DIR"); dir && *dir) {
      image->writePNG(std::string(dir) + "/" + name + ".png");
    }
  }

  // The demo merchant's newest payment (the dashboard's last payment) takes the status.
  void setLastPaymentStatus(const std::string& status) {
    sandbox().data().update([&](foundation::Json& data) {
      for (auto& payment : data["payments"]) {
        if (payment.value("uuid", "") == kLastPaymentUuid) payment["status"] = status;
      }
    });
  }
  // The last payment's date as the dashboard shows it (none before it arrived).
  static std::string lastPaymentDateText() {
    auto merchant = configuration()->appUser()->merchantLogin();
    auto info = merchant ? merchant->dashboardInfo() : nullptr;
    auto date = info ? info->paymentDate() : std::nullopt;
    return date ? NSDateAddon::localeDateString(*date) : std::string("(no date)");
  }
  static constexpr const char* kLastPaymentUuid = "5e0f7a21-3b9c-4d8e-a1f2-000000880109";

  std::shared_ptr<Recorder> recorder_;
};

// A status the back end gives the last payment, and the words before its date: "Paid on" only
// for what the payments list calls processed, else the list's own word for the status.
struct LastPaymentWording {
  const char* status;
  const char* words;
};
inline const LastPaymentWording kLastPaymentWordings[] = {
    {"cleared", "Paid on "},
    {"sent_to_bank", "Paid on "},
    {"not_started", "Processing \u00b7 "},
    {"sent_to_bank_gateway", "Sent To Bank \u00b7 "},
    {"rejected_by_bank_gateway", "Processing Error \u00b7 "},
    {"voided", "Voided \u00b7 "},
};
inline std::string lastPaymentWordingLabel(const ::testing::TestParamInfo<LastPaymentWording>& info) {
  return info.param.status;
}

}  // namespace dashboard_test
