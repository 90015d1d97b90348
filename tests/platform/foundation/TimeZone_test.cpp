// The system zone from TZ in the forms the C library takes: a zoneinfo file by path, a name, a rule.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/Uuid.h"

namespace {

using foundation::Date;
using foundation::TimeZone;

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void setEnvironmentValue(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

// Seconds east of UTC at `date` as the C library reads the TZ of now, apart from the code under test.
long cLibraryOffset(Date date) {
  ::tzset();
  const auto seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
  std::tm parts{};
  localtime_r(&seconds, &parts);
  return parts.tm_gmtoff;
}

// The host's zone, given by a link as /etc/localtime is: one no test machine is likely set to, so a
// fallback to UTC or to a guess from TZ shows.
constexpr const char* kHostZone = "Pacific/Chatham";

class SystemZoneFromTzTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TimeZone::setSystem(std::nullopt);
    std::filesystem::create_directories(folder_);
    std::filesystem::create_symlink(std::string("../../usr/share/zoneinfo/") + kHostZone, folder_ / "localtime");
    TimeZone::setHostZoneFileForTesting((folder_ / "localtime").string());
  }
  void TearDown() override {
    TimeZone::setHostZoneFileForTesting(std::nullopt);
    std::filesystem::remove_all(folder_);
    setEnvironmentValue("TZ", savedTz_);
    setEnvironmentValue("TZDIR", savedTzdir_);
    ::tzset();
    foundation::RunLoop::main().reset();
  }

 private:
  const std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("host-zone-" + foundation::Uuid::random().string());
  const std::optional<std::string> savedTz_ = environmentValue("TZ");
  const std::optional<std::string> savedTzdir_ = environmentValue("TZDIR");
};

TEST_F(SystemZoneFromTzTest, TzNamesItsZoneByPathNameOrFixedRule) {
  struct Case {
    // Null: no TZ.
    const char* tz;
    const char* tzdir;
    // Nothing: the host's zone.
    std::optional<std::string> zone;
    // The rule's offset as the C library reads it, where the zone is one.
    bool offsetOfTheCLibrary;
  } cases[] = {
      // The host's zone is looked up once TZ names nothing, whatever TZ says then.
      {"Mars/Olympus", nullptr, std::nullopt, false},
      {nullptr, nullptr, std::nullopt, false},
      {"", nullptr, std::nullopt, false},
      // A zoneinfo file, with the C library's ':' or without.
      {":/usr/share/zoneinfo/Asia/Kathmandu", nullptr, "Asia/Kathmandu", false},
      {"/usr/share/zoneinfo/Asia/Kathmandu", nullptr, "Asia/Kathmandu", false},
      {":/usr/share/zoneinfo/posix/America/St_Johns", nullptr, "America/St_Johns", false},
      {":/opt/tzdata//share/zoneinfo/./Australia/Eucla", nullptr, "Australia/Eucla", false},
      {":../zoneinfo/Asia/Kathmandu", nullptr, std::nullopt, false},
      // Below TZDIR, where the C library looks names up; without it that folder is no zoneinfo folder.
      {":/srv/zones/Asia/Kathmandu", "/srv/zones/", "Asia/Kathmandu", false},
      {":/srv/zones/Asia/Kathmandu", nullptr, std::nullopt, false},
      // A name below the zoneinfo folder.
      {":Asia/Kathmandu", nullptr, "Asia/Kathmandu", false},
      {":right/Asia/Kolkata", nullptr, "Asia/Kolkata", false},
      {"Etc/GMT+5", nullptr, "Etc/GMT+5", false},
      // A rule ICU knows by name keeps it.
      {"EST5EDT", nullptr, "EST5EDT", false},
      // Rules without daylight saving: their offset, minutes and seconds too.
      {"<+0545>-05:45", nullptr, "GMT+05:45", true},
      {"IST-5:30", nullptr, "GMT+05:30", true},
      {"<-033015>3:30:15", nullptr, "GMT-03:30:15", true},
      {"UTC0", nullptr, "UTC", true},
      // West of UTC, which ICU's own "GMT+5" would put east.
      {"GMT+5", nullptr, "GMT-05:00", true},
      // Nothing the C library reads as a zone, and what leaves the zoneinfo folder.
      {"<+0545", nullptr, std::nullopt, false},
      {":/usr/share/zoneinfo/../../../etc/passwd", nullptr, std::nullopt, false},
      {":/usr/share/zoneinfo/Asia/../Europe/Berlin", nullptr, std::nullopt, false},
      {"Asia/Kathmandu;x", nullptr, std::nullopt, false},
      {":", nullptr, std::nullopt, false},
  };
  const Date now = Date::now();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("TZ=") + (c.tz ? c.tz : "(none)") + (c.tzdir ? std::string(" TZDIR=") + c.tzdir : ""));
    setEnvironmentValue("TZ", c.tz ? std::optional<std::string>(c.tz) : std::nullopt);
    setEnvironmentValue("TZDIR", c.tzdir ? std::optional<std::string>(c.tzdir) : std::nullopt);
    const TimeZone zone = TimeZone::system();
    EXPECT_EQ(zone.identifier(), c.zone.value_or(kHostZone));
    if (c.offsetOfTheCLibrary) {
      EXPECT_EQ(zone.secondsFromGMT(now), cLibraryOffset(now));
    }
  }
}

TEST_F(SystemZoneFromTzTest, ARuleWithDaylightSavingGivesItsOffsetOfNow) {
  const char* const rules[] = {"EST5EDT,M3.2.0,M11.1.0", "<+10>-10<+11>,M10.1.0,M4.1.0/3",
                               "CET-1CEST,M3.5.0,M10.5.0/3"};
  // Today, whatever day the test runs (held still, so a change of the rule cannot fall between the
  // two readings), and a winter's and a summer's day of the app's clock.
  auto& loop = foundation::RunLoop::main();
  const auto today = Date::now();
  const auto january = *Date::utc(2026, 1, 15, 12);
  const auto july = *Date::utc(2026, 7, 15, 12);
  for (const char* rule : rules) {
    SCOPED_TRACE(rule);
    ::setenv("TZ", rule, 1);
    const Date days[] = {today, january, july};
    long offsets[3] = {};
    for (int i = 0; i < 3; ++i) {
      loop.useManualClock(days[i].timeIntervalSinceReferenceDate());
      offsets[i] = cLibraryOffset(days[i]);
      EXPECT_EQ(TimeZone::system().secondsFromGMT(days[i]), offsets[i]) << days[i].description();
    }
    EXPECT_EQ(std::labs(offsets[2] - offsets[1]), 3600) << "the days fall in both seasons of the rule";
  }
  ::setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  loop.useManualClock(july.timeIntervalSinceReferenceDate());
  EXPECT_EQ(TimeZone::system().identifier(), "GMT-04:00");
}

}  // namespace
