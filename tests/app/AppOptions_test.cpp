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

}  // namespace
