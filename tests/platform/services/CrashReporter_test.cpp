/*
 * Checks what the crash reporter keeps and where it ends up. Once started with a valid key, it
 * records breadcrumbs, custom values, a user identifier and errors in a report file, which the
 * tests read back as JSON. A fatal signal produces a second file that holds the signal number and
 * the report. The reporter is shared by the whole process and its files outlast a reset, so the
 * set-up clears both.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "platform/foundation/Files.h"
#include "platform/services/CrashReporter.h"

using foundation::Json;
using services::CrashReporter;

namespace {

// Parses with exceptions turned off: a missing or malformed file gives a discarded value instead
// of a parse error thrown here.
Json readJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  return Json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
}

class CrashReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reporter().resetForTesting();
    // Without this, a report left by an earlier test would break the check that a refused start
    // creates no file.
    std::filesystem::remove_all(CrashReporter::reportDirectory());
  }
  void TearDown() override { reporter().resetForTesting(); }
  static CrashReporter& reporter() { return CrashReporter::shared(); }
  // Forty lowercase hexadecimal digits, the form that start accepts.
  static constexpr const char* kKey = "0123456789abcdef0123456789abcdef01234567";
};

TEST_F(CrashReporterTest, StartsOnlyWithAWellFormedKey) {
  // Among these, one has the full forty digits but in capitals, and one has the right digits but
  // only sixteen of them: case and length both count.
  for (const char* bad : {"", "0123456789ABCDEF0123456789ABCDEF01234567", "0123456789abcdef", "xyz"}) {
    EXPECT_FALSE(reporter().start(bad)) << bad;
  }
  EXPECT_FALSE(reporter().isStarted());
  EXPECT_FALSE(std::filesystem::exists(CrashReporter::reportFilePath()));
  EXPECT_TRUE(reporter().start(kKey));
  EXPECT_TRUE(reporter().isStarted());
  // The file is there as soon as the reporter starts, before anything is recorded.
  EXPECT_TRUE(std::filesystem::exists(CrashReporter::reportFilePath()));
  // The key itself is never kept.
  std::ifstream in(CrashReporter::reportFilePath());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).find(kKey), std::string::npos);
}

TEST_F(CrashReporterTest, KeepsBreadcrumbsValuesAndErrorsInTheReportFile) {
  ASSERT_TRUE(reporter().start(kKey));
  reporter().log("-[KVAppDelegate application:didFinishLaunchingWithOptions:]", 120, "MerchantAnalytics 1.0.0");
  reporter().setCustomValue("last_displayed_viewcontroller", std::string("KVDashboardViewController"));
  reporter().setCustomValue("last_loaded_viewcontroller", std::string("KVLoginViewController"));
  // Setting nullopt removes the key, so only the other value is left in the comparison below.
  reporter().setCustomValue("last_loaded_viewcontroller", std::nullopt);
  reporter().setUserIdentifier(std::string("merchant-uuid"));
  reporter().recordError(foundation::DomainError("com.kolvane.merchant", 14000, std::string("Title"), std::nullopt,
                                                 std::make_shared<foundation::DomainError>("net", -1001),
                                                 Json{{"status", 500}}));

  // Read with no flush or stop in between: what was recorded must already be on disk.
  const Json report = readJson(CrashReporter::reportFilePath());
  EXPECT_EQ(report["breadcrumbs"],
            Json::array({"-[KVAppDelegate application:didFinishLaunchingWithOptions:] line 120 $ MerchantAnalytics 1.0.0"}));
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ(report["customValues"], (Json{{"last_displayed_viewcontroller", "KVDashboardViewController"}}));
  EXPECT_EQ(report["userIdentifier"], "merchant-uuid");
  ASSERT_EQ(report["errors"].size(), 1u);
  EXPECT_EQ(report["errors"][0]["code"], 14000);
  EXPECT_EQ(report["errors"][0]["description"], "Title");
  EXPECT_EQ(report["errors"][0]["userInfo"], (Json{{"status", 500}}));
  EXPECT_EQ(report["errors"][0]["underlyingError"]["code"], -1001);
  EXPECT_EQ(report, reporter().report());
}

TEST_F(CrashReporterTest, AFatalSignalWritesTheReportOut) {
  ASSERT_TRUE(reporter().start(kKey));
  reporter().log("before the crash");
  // Writes the crash file without raising the signal, so the test process lives on to read it.
  reporter().writeCrashFileForTesting(SIGSEGV);
  const Json crash = readJson(CrashReporter::crashFilePath());
  EXPECT_EQ(crash["signal"], SIGSEGV);
  EXPECT_EQ(crash["report"]["breadcrumbs"], Json::array({"before the crash"}));
}

TEST_F(CrashReporterTest, TheProcessDyingOfASignalLeavesACrashFile) {
  const auto path = CrashReporter::crashFilePath();
  // The block runs in a child process, so its breadcrumb reaches this one only through the file.
  // The child must really die of SIGABRT: a handler that wrote the file and then exited normally
  // would fail here.
  EXPECT_EXIT(
      {
        CrashReporter::shared().start(kKey);
        CrashReporter::shared().log("last words");
        std::raise(SIGABRT);
      },
      ::testing::KilledBySignal(SIGABRT), "");
  const Json crash = readJson(path);
  EXPECT_EQ(crash["signal"], SIGABRT);
  EXPECT_EQ(crash["report"]["breadcrumbs"], Json::array({"last words"}));
}

TEST_F(CrashReporterTest, CredentialsNeverReachTheReport) {
  ASSERT_TRUE(reporter().start(kKey));
  reporter().log("request with Authorization: OAuth 0123456789abcdef0123456789abcdef01234567");
  // Nothing in this value's form marks it as secret; only its key can give it away.
  reporter().setCustomValue("password", std::string("hunter2"));
  // Here the token sits in JSON text inside a string value, not under a key of the user info
  // itself.
  reporter().recordError(foundation::DomainError("d", 1, std::nullopt, std::nullopt, nullptr,
                                                 Json{{"body", R"({"accessToken":"0123456789abcdef"})"}}));
  const std::string text = reporter().report().dump();
  // Both tokens begin with these sixteen digits, so one search covers the two of them, and also
  // the key given to start.
  EXPECT_EQ(text.find("0123456789abcdef"), std::string::npos) << text;
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
}

TEST_F(CrashReporterTest, KeepsOnlyTheLatestBreadcrumbs) {
  // Logged without starting the reporter: breadcrumbs are kept in memory regardless. Three more
  // than the limit are added, so "0", "1" and "2" drop out and "3" becomes the oldest.
  for (std::size_t i = 0; i < CrashReporter::kMaximumBreadcrumbs + 3; ++i) reporter().log(std::to_string(i));
  const auto crumbs = reporter().breadcrumbs();
  ASSERT_EQ(crumbs.size(), CrashReporter::kMaximumBreadcrumbs);
  EXPECT_EQ(crumbs.front(), "3");
}

}  // namespace
