#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/shell/KXBase64.h"
#include "Source/shell/NSDataKXBase64.h"

namespace {

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(KXBase64, EncodesWithPadding) {
  const struct {
    std::string plain;
    std::string encoded;
  } cases[] = {
      {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="},
      {"\xff\xfe\xfd", "//79"}, {"any carnal pleasure.", "YW55IGNhcm5hbCBwbGVhc3VyZS4="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KXBase64::encode(bytes(c.plain)), c.encoded) << c.plain;
    EXPECT_EQ(NSDataKXBase64::kx_base64EncodedString(bytes(c.plain)), c.encoded);
    EXPECT_EQ(KXBase64::decode(c.encoded), bytes(c.plain)) << c.encoded;
  }
  EXPECT_EQ(KXBase64::encode(bytes("abc").data(), -1), "");
  EXPECT_EQ(KXBase64::encode(nullptr, 3), "");
}

TEST(KXBase64, DecodesLeniently) {
  const struct {
    std::string text;
    std::vector<std::uint8_t> expected;
  } cases[] = {
      {"YWI=", bytes("ab")},
      {"YWI", bytes("ab")},           // missing padding
      {"YWJj====", bytes("abc")},     // extra padding
      {"Y", {}},                      // a lone last character gives no byte
      {"YWJjZ", bytes("abc")},        // ... also after full groups
      {"", {}},
      {"====", {}},
      // A line break counts as "A" (0) and takes its place in the group; nothing is skipped.
      {"YW\nI", {0x61, 0x60, 0x08}},
      // A "=" inside the text and any other sign count as 0 as well.
      {"YW=j", {0x61, 0x60, 0x23}},
      {"****", {0, 0, 0}},
  };
  for (const auto& c : cases) {
    auto decoded = NSDataKXBase64::kx_dataFromBase64String(c.text);
    ASSERT_TRUE(decoded.has_value()) << c.text;
    EXPECT_EQ(*decoded, c.expected) << c.text;
  }
}

TEST(KXBase64, RefusesNonAsciiText) {
  EXPECT_FALSE(KXBase64::decode("YW\xC3\xA9I").has_value());  // "é" inside
  EXPECT_FALSE(KXBase64::decode(nullptr, 4).has_value());
}

TEST(KXBase64, RoundTripsEveryByteValue) {
  std::vector<std::uint8_t> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  for (std::size_t n = 0; n <= all.size(); n += 37) {
    std::vector<std::uint8_t> part(all.begin(), all.begin() + static_cast<long>(n));
    const std::string text = KXBase64::encode(part);
    EXPECT_EQ(text.size(), 4 * ((n + 2) / 3));
    EXPECT_EQ(KXBase64::decode(text), part);
  }
}

}  // namespace
