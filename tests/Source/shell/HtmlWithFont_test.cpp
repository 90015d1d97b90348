#include <gtest/gtest.h>

#include <string>

#include "Source/shell/NSStringRedemption.h"

namespace {

KVStyledText read(const std::string& html) {
  auto text = NSStringRedemption::htmlWithFont(html, "OpenSans", 14.0);
  EXPECT_TRUE(text.has_value());
  return text.value_or(KVStyledText());
}

TEST(HtmlWithFont, PlainTextTakesTheFont) {
  const auto text = read("Valid until 31 May");
  ASSERT_EQ(text.runs().size(), 1u);
  EXPECT_EQ(text.runs()[0].text, "Valid until 31 May");
  EXPECT_EQ(text.runs()[0].style.fontName, "OpenSans");
  EXPECT_EQ(text.runs()[0].style.pointSize, 14.0);
  EXPECT_FALSE(text.runs()[0].style.bold);
}

TEST(HtmlWithFont, TextOfTheSubset) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"one  two\n\tthree", "one two three"},
      {"<p>First</p><p>Second</p>", "First\nSecond"},
      {"line<br>break<br/>again", "line\nbreak\nagain"},
      {"<ul><li>One</li><li>Two</li></ul>", "\u2022 One\n\u2022 Two"},
      {"<ol><li>One</li><li>Two</li></ol>After", "1. One\n2. Two\nAfter"},
      {"<ul><li>Outer<ul><li>Inner</li></ul></li></ul>", "\u2022 Outer\n  \u2022 Inner"},
      {"Fish &amp; chips &lt;3 &eacute;t&eacute; &#233;&#xE9; &nbsp;x", "Fish & chips <3 \u00e9t\u00e9 \u00e9\u00e9 \u00a0x"},
      {"&unknown; &amp &#xZZ; &#0; &#1114112;", "&unknown; &amp &#xZZ; \uFFFD \uFFFD"},
      {"a < b and c > d", "a < b and c > d"},
      {"<!-- hidden -->shown<!DOCTYPE html>", "shown"},
      {"<div>Title</div>Body", "Title\nBody"},
      {"<b>bold</b> <i>it</i>", "bold it"},
      {"<unknown-tag attr=x>kept</unknown-tag>", "kept"},
      {"unfinished <b", "unfinished"},
      {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "ab\nc"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.html).string(), c.text) << c.html;
}

TEST(HtmlWithFont, NothingRunsAndNothingLoads) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"before<script>alert('x')</script>after", "beforeafter"},
      {"a<SCRIPT type=text/javascript>if (a < b) { document.write('<p>') }</SCRIPT >b", "ab"},
      {"a<style>p { color: red }</style>b", "ab"},
      {"a<iframe src=\"https://example.com\">fallback</iframe>b", "ab"},
      {"a<img src=\"https://tracker.example/pixel.gif\" onerror=\"alert(1)\">b", "ab"},
      {"<a href=\"javascript:alert(1)\" onclick=\"steal()\">Terms</a>", "Terms"},
      {"<object data=\"x.swf\">no</object>ok", "ok"},
      {"a<script>never closed", "a"},
      {"<svg><script>alert(1)</script></svg>x", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.html).string(), c.text) << c.html;
}

TEST(HtmlWithFont, InlineStyling) {
  const auto text = read(
      "plain <b>bold</b> <em>italic</em> <u>under</u> <s>struck</s> "
      "<span style=\"color: #ff0000; font-size: 20px; font-weight: 700; font-style: italic\">red</span> "
      "<font color=\"#0f0\" face=\"OpenSans-Light\">green</font>"
      "<span style=\"text-decoration: underline line-through; color: rgb(0, 0, 255)\">blue</span>");
  auto styleOf = [&](const std::string& word) -> KVTextStyle {
    for (const auto& run : text.runs())
      if (run.text.find(word) != std::string::npos) return run.style;
    ADD_FAILURE() << word;
    return {};
  };
  EXPECT_TRUE(styleOf("bold").bold);
  EXPECT_FALSE(styleOf("plain").bold);
  EXPECT_TRUE(styleOf("italic").italic);
  EXPECT_TRUE(styleOf("under").underline);
  EXPECT_TRUE(styleOf("struck").strikethrough);
  const auto red = styleOf("red");
  EXPECT_EQ(red.color, "#FF0000");
  EXPECT_EQ(red.pointSize, 20.0);
  EXPECT_TRUE(red.bold);
  EXPECT_TRUE(red.italic);
  EXPECT_EQ(red.fontName, "OpenSans");
  const auto green = styleOf("green");
  EXPECT_EQ(green.color, "#00FF00");
  EXPECT_EQ(green.fontName, "OpenSans-Light");
  const auto blue = styleOf("blue");
  EXPECT_EQ(blue.color, "#0000FF");
  EXPECT_TRUE(blue.underline);
  EXPECT_TRUE(blue.strikethrough);
  EXPECT_EQ(text.string(), "plain bold italic under struck red greenblue");
}

TEST(HtmlWithFont, LinksAreMarkedWithoutTheirAddress) {
  const auto text = read("see <a href=\"https://example.com/terms\">terms</a> and <a name=\"x\">anchor</a>");
  ASSERT_EQ(text.runs().size(), 3u);
  EXPECT_FALSE(text.runs()[0].style.link);
  EXPECT_NE(text.runs()[1].text.find("terms"), std::string::npos);
  EXPECT_TRUE(text.runs()[1].style.link);
  EXPECT_FALSE(text.runs()[2].style.link);  // no address, no link
  EXPECT_EQ(text.string().find("example.com"), std::string::npos);
}

TEST(HtmlWithFont, StylesEndWithTheirElement) {
  const auto text = read("<b>a<i>b</i>c</b>d");
  ASSERT_EQ(text.runs().size(), 4u);
  EXPECT_TRUE(text.runs()[0].style.bold && !text.runs()[0].style.italic);
  EXPECT_TRUE(text.runs()[1].style.bold && text.runs()[1].style.italic);
  EXPECT_TRUE(text.runs()[2].style.bold && !text.runs()[2].style.italic);
  EXPECT_FALSE(text.runs()[3].style.bold);
}

TEST(HtmlWithFont, HostileInputStaysBounded) {
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<b><span style='font-size: 9999999px'>";
  deep += "x";
  const auto text = read(deep);
  EXPECT_EQ(text.string(), "x");
  EXPECT_LE(text.runs()[0].style.pointSize, 1000.0);
  EXPECT_EQ(read("\xff\xfe broken \xc3").string(), "\uFFFD\uFFFD broken \uFFFD");
}

// Nested lists indent up to a depth, and the whole text is bounded: the output grows with the
// input no faster than it.
TEST(HtmlWithFont, NestedListsAndLongInputsStayBounded) {
  std::string nested;
  for (int i = 0; i < 2000; ++i) nested += "<ul><li>";
  const std::string text = read(nested + "x").string();
  EXPECT_LT(text.size(), 40 * nested.size() / 8) << "an item costs at most a bounded indent";
  EXPECT_NE(text.find(std::string(16, ' ') + "\u2022 x"), std::string::npos);
  EXPECT_EQ(text.find(std::string(18, ' ') + "\u2022"), std::string::npos);
  EXPECT_LE(read(std::string(3u << 20, 'a')).string().size(), 1u << 20);
}

// Many short styled runs: past a bound, the rest of the text keeps the last run's style, so what
// the label is given stays small however the runs alternate; no text is lost to it.
TEST(HtmlWithFont, ManyShortStyledRunsStayBounded) {
  std::string html;
  for (int i = 0; i < 200000; ++i) html += "<b>x</b><i>y</i>";
  const auto text = read(html);
  EXPECT_LE(text.runs().size(), 128u);
  std::string expected;
  for (int i = 0; i < 200000; ++i) expected += "xy";
  EXPECT_EQ(text.string(), expected);
  // The styles up to the bound are as written.
  ASSERT_GE(text.runs().size(), 2u);
  EXPECT_TRUE(text.runs()[0].style.bold);
  EXPECT_FALSE(text.runs()[0].style.italic);
  EXPECT_TRUE(text.runs()[1].style.italic);
  EXPECT_FALSE(text.runs()[1].style.bold);
}

// Controls, bidirectional overrides and CDATA's end from outside text.
TEST(HtmlWithFont, OutsideTextLosesControlsAndOverrides) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"a&#27;b&#7;c&#x202E;d", "abcd"},
      {"a\x1b[31mb\x07" "c\x7f", "a[31mbc"},
      {"&#x85;&#x9B;x&#x202A;&#x202B;&#x202C;&#x202D;&#x2066;&#x2067;&#x2068;&#x2069;y", "xy"},
      {"\u202Egnp.exe \u00e9\u200F", "gnp.exe \u00e9\u200F"},
      {"<![CDATA[a > b]]>c", "a > bc"},
      {"<![CDATA[unended", "unended"},
      {"tab&#9;and&#10;line", "tab and line"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.html).string(), c.text) << c.html;
}

}  // namespace
