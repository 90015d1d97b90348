/*
 * Exercises version strings, JSON resource loading and a zero-length delay, using files written
 * through TempResources. The fixture collects log output in lines_, so tests can check what was
 * logged as well as what was returned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/shell/KVJSONLoader.h"
#include "Source/shell/KVMainThreadBlocker.h"
#include "Source/shell/NSBundleRedemption.h"
#include "TempResources.h"
#include "platform/foundation/Log.h"

namespace {

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::Log::setSink([this](foundation::LogLevel, const std::string& line) { lines_.push_back(line); });
  }
  // The sink captures this, so it has to be replaced before the fixture and lines_ are destroyed.
  void TearDown() override { foundation::Log::resetSink(); }
  TempResources resources_;
  std::vector<std::string> lines_;
};

TEST_F(ResourcesTest, VersionTexts) {
  EXPECT_EQ(NSBundleRedemption::shortVersion(), "3.4.1");
  EXPECT_EQ(NSBundleRedemption::humanVersion(), "v3.4.1-210");
  EXPECT_EQ(NSBundleRedemption::trackingVersion(), "3.4.1-210");

  // Replacing the plist mid-test requires the getters to pick up new values after earlier calls.
  // The %@ must come through literally, not be treated as a format placeholder.
  resources_.write("Info.plist",
                   "<plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key><string>10.0</string>"
                   "<key>CFBundleVersion</key><string>7%@</string></dict></plist>");
  EXPECT_EQ(NSBundleRedemption::humanVersion(), "v10.0-7%@");
  EXPECT_EQ(NSBundleRedemption::trackingVersion(), "10.0-7%@");
}

TEST_F(ResourcesTest, JsonResources) {
  resources_.write("appium.json", R"({"user_id": "42", "merchant_access_level": 1, "list": [1, 2]})");
  const auto value = KVJSONLoader::loadJSONNamed("appium");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ((*value)["user_id"], "42");
  EXPECT_EQ((*value)["list"].size(), 2u);

  // A resource that is not there: nothing, and nothing logged.
  EXPECT_EQ(KVJSONLoader::loadJSONNamed("missing"), std::nullopt);
  EXPECT_EQ(KVJSONLoader::loadJSONFrom(resources_.root() / "nowhere.json"), std::nullopt);
  // An empty file counts as absent, not as a parse error, so it logs nothing.
  resources_.write("empty.json", "");
  EXPECT_EQ(KVJSONLoader::loadJSONFrom(resources_.root() / "empty.json"), std::nullopt);
  // lines_ is not cleared within the test, so the count of 1 below relies on this.
  EXPECT_TRUE(lines_.empty());

  // Invalid JSON: nothing, and one line with the parse error.
  resources_.write("broken.json", "{\"a\": [1, 2");
  EXPECT_EQ(KVJSONLoader::loadJSONNamed("broken"), std::nullopt);
  EXPECT_EQ(lines_.size(), 1u);

  // The root may be a bare string, not just an object or array.
  resources_.write("scalar.json", "\"text\"");
  EXPECT_EQ(KVJSONLoader::loadJSONNamed("scalar"), foundation::Json("text"));
}

TEST_F(ResourcesTest, SemaphoreWaitOfZeroReturnsAfterBothLines) {
  KVMainThreadBlocker::lowCostSemaphoreWait(0);
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_NE(lines_[0].find("DELAYING..."), std::string::npos);
  // The trailing newlines arrive inside the same sink call, so they add no entries to lines_.
  EXPECT_NE(lines_[1].find("END of delay\n\n"), std::string::npos);
}

}  // namespace
