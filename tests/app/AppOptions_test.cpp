#include <gtest/gtest.h>

#include "app/AppOptions.h"

namespace {

struct Parsed {
  std::optional<AppOptions> options;
  std::string error;
};

Parsed parse(std::vector<std::string> arguments) {
  Parsed parsed;
  parsed.options = AppOptions::parse(arguments, parsed.error);
  return parsed;
}

// An option's value is never taken for the link, and the link is what is left once the options
// took theirs, wherever it stands.
TEST(AppOptionsTest, TheLinkIsTheOneArgumentLeftOnceTheOptionsTookTheirValues) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> server;
    std::optional<std::string> link;
    bool demo = false;
    bool version = false;
  };
  const std::string server = "https://127.0.0.1:9/";
  const std::string link = "merchant-companion://merchant/center/deals";
  const std::vector<Case> cases{
      {{"--server", server, "--version"}, server, std::nullopt, false, true},
      {{"--server=" + server, "--version"}, server, std::nullopt, false, true},
      {{"--server", server, "--demo"}, server, std::nullopt, true},
      {{"--server", server, link, "--demo"}, server, link, true},
      {{link, "--server", server}, server, link},
      {{"--web-host", "https://merchant.example", link}, std::nullopt, link},
      {{"--settings-dir", "/tmp/x", "--demo", "--", "-odd://link"}, std::nullopt, "-odd://link", true},
      {{"--demo"}, std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto parsed = parse(c.arguments);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->serverURL, c.server);
    EXPECT_EQ(parsed.options->link, c.link);
    EXPECT_EQ(parsed.options->demo, c.demo);
    EXPECT_EQ(parsed.options->version, c.version);
  }
  EXPECT_EQ(parse({"--web-host", "https://merchant.example"}).options->webHost, "https://merchant.example");
  EXPECT_EQ(parse({"--web-host=https://merchant.example"}).options->webHost, "https://merchant.example");
}

TEST(AppOptionsTest, WhatIsNotUnderstoodSaysWhy) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::vector<Case> cases{
      {{"merchant-companion://merchant/center/deals", "https://x.example/merchant/center"}, "only one link may be given"},
      {{"--no-such-option"}, "unknown option --no-such-option"},
      {{"--server"}, "--server needs a value"},
      {{"--server="}, "--server needs a value"},
      {{"--demo=yes"}, "--demo takes no value"},
      // The server is an https address, with or without --demo.
      {{"--server", "foo"}, "--server foo: not an https address (https://host:port/)"},
      {{"--server=127.0.0.1:8443"}, "--server 127.0.0.1:8443: not an https address (https://host:port/)"},
      {{"--server", "http://127.0.0.1:8443/"}, "--server http://127.0.0.1:8443/: not an https address (https://host:port/)"},
      {{"--server", "https://"}, "--server https://: not an https address (https://host:port/)"},
      {{"--demo", "--server", "foo"}, "--server foo: not an https address (https://host:port/)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto parsed = parse(c.arguments);
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(AppOptionsTest, TheUsageNamesTheLink) {
  const auto usage = AppOptions::usage("merchant-app");
  EXPECT_EQ(usage.rfind("Usage: merchant-app [OPTIONS] [LINK]\n", 0), 0u) << usage;
  EXPECT_NE(usage.find("--server=URL"), std::string::npos);
}

// The environment the README relies on is named where a newcomer looks for it.
TEST(AppOptionsTest, TheUsageNamesTheEnvironmentVariables) {
  const auto usage = AppOptions::usage("merchant-app");
  for (const char* name : {"MC_SETTINGS_DIR", "MC_WINDOW_SCALE", "MC_RESOURCES", "--date"}) {
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  }
}

// What the demo keeps of its folder and what it does in the window are said as they are: the
// lock file stays besides the outbox, and a stand-in of its own (--server) sends no booking request.
TEST(AppOptionsTest, TheUsageSaysWhatTheDemoKeepsAndSends) {
  std::string usage = AppOptions::usage("merchant-app");
  // Read as one text, whatever the line breaks.
  for (std::size_t at = usage.find("\n "); at != std::string::npos; at = usage.find("\n ")) {
    const auto next = usage.find_first_not_of(' ', at + 1);
    usage.replace(at, next - at, " ");
  }
  for (const char* said : {"but for its outbox (support messages no mail program took) and its lock file merchant-app.lock",
                           "a booking request 8 s after the start",
                           "with --server, that server is the stand-in (sandbox-server) and no booking request is sent"}) {
    EXPECT_NE(usage.find(said), std::string::npos) << said << "\n" << usage;
  }
}

// When a run ends by itself is said as main() does it: a window run with steps and no time given
// ends 1 s after its last step, as a headless one does.
TEST(AppOptionsTest, TheUsageSaysWhenARunWithStepsEnds) {
  std::string usage = AppOptions::usage("merchant-app");
  for (std::size_t at = usage.find("\n "); at != std::string::npos; at = usage.find("\n ")) {
    const auto next = usage.find_first_not_of(' ', at + 1);
    usage.replace(at, next - at, " ");
  }
  for (const char* said : {"stop after N seconds, counted from the last step with --step",
                           "else 1 after the last step with --step (in a window too)"}) {
    EXPECT_NE(usage.find(said), std::string::npos) << said << "\n" << usage;
  }
}

// --date pins the demo's day: a day (its midday, UTC) or a UTC moment; anything else is refused
// with the forms it takes.
TEST(AppOptionsTest, TheDateIsADayOrAUtcMoment) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> seconds;
  };
  const std::vector<Case> cases{
      {"2026-12-10", 1796904000},              // 2026-12-10T12:00:00Z
      {"2026-12-10T10:00:00Z", 1796896800},
      {"2024-02-29", 1709208000},              // a leap day
      {"1970-01-01T00:00:00Z", 0},
      {"2026-02-30", std::nullopt},            // no such day
      {"2026-13-01", std::nullopt},
      {"2026-12-10T24:00:00Z", std::nullopt},
      {"2026-12-10T10:00:00", std::nullopt},   // not UTC
      {"2026-12-10T10:00:00+01:00", std::nullopt},
      {"10.12.2026", std::nullopt},
      {"2026-1-10", std::nullopt},
      {"today", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse({"--demo", "--date", c.text});
    if (c.seconds) {
      ASSERT_TRUE(parsed.options) << parsed.error;
      EXPECT_EQ(parsed.options->clockStart, c.seconds);
    } else {
      EXPECT_FALSE(parsed.options);
      EXPECT_EQ(parsed.error, "--date is yyyy-MM-dd or yyyy-MM-ddTHH:mm:ssZ (UTC)");
    }
  }
  EXPECT_EQ(parse({"--date=2026-12-10"}).options->clockStart, 1796904000);
}

}  // namespace
