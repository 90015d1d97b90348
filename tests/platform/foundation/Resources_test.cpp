/*
 * Checks how resources are found and read: bundle lookups, XML property lists, .strings tables and
 * JSON text. The parsers return a result that holds either a value or an error with a message, so
 * the tests assert ok() before they touch either side. Property lists and JSON both end up as Json
 * values, where the kind of a number matters as well as its amount. Inputs are mostly inline
 * literals; tests that need files write them below the settings directory. The bundle is a shared
 * object, so a test that points it at another root has to put the default back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/StringsFile.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;
using foundation::Bundle;
using foundation::Json;
using foundation::PropertyList;
using foundation::StringsFile;

namespace {

// Creates the parent folders first, so callers can name nested paths directly. The temporary
// stream is closed at the end of its statement, so the bytes are in the file before a caller reads
// it.
void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Writes a byte-order mark and then two bytes for each UTF-16 unit, high byte first when
// big-endian. The letter A (0x0041) becomes 00 41 big-endian and 41 00 little-endian. A character
// outside the basic plane is already two units in the input, and each is split by itself.
std::string utf16(const std::u16string& text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t u : text) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

// One document with the value kinds the parser accepts. The data element is broken over two
// indented lines on purpose, to show that white space inside it is dropped, and "spaces" holds two
// blanks to show that white space inside a string is not.
const char* kPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>appSettings</key>
  <dict><key>client_id</key><integer>12345</integer></dict>
  <key>ServerMap</key>
  <dict>
    <key>US</key><dict><key>url</key><string>https://127.0.0.1:8443/us/</string></dict>
  </dict>
  <key>negative</key><integer>-7</integer>
  <key>ratio</key><real>0.5</real>
  <key>on</key><true/>
  <key>off</key><false/>
  <key>when</key><date>2026-01-02T03:04:05Z</date>
  <key>blob</key><data>
    aGVs
    bG8=
  </data>
  <key>list</key><array><string>a &amp; b</string><integer>2</integer><array/></array>
  <key>empty</key><string></string>
  <key>spaces</key><string>  </string>
</dict>
</plist>)";

}  // namespace

TEST(BundleTest, FindsItsResourcesAndInformationValuesWithoutAbsolutePaths) {
  auto& bundle = Bundle::main();
  const fs::path root = bundle.resourcesRoot();
  // An assertion rather than an expectation, because the path checks that follow mean nothing with
  // an empty root.
  ASSERT_FALSE(root.empty());
  EXPECT_TRUE(fs::exists(root / "Info.plist"));
  // This and the next two values come from the Info.plist in the default resources root, so a
  // change of version there must be matched here.
  EXPECT_EQ(bundle.shortVersionString(), "3.4.1");
  EXPECT_EQ(bundle.buildVersion(), "210");
  EXPECT_EQ(bundle.bundleIdentifier(), "com.kolvane.merchant");
  EXPECT_FALSE(bundle.hasBackgroundModes());
  EXPECT_EQ(bundle.pathForResource("Info", "plist"), root / "Info.plist");
  EXPECT_FALSE(bundle.pathForResource("Missing", "plist"));
}

TEST(BundleTest, ResourcePathsLocalisationFoldersAndStringTables) {
  const fs::path root = foundation::UserDefaults::settingsDirectory() / "fake-resources";
  // Clears what an earlier run may have left, so that just the files written below can be found.
  fs::remove_all(root);
  // Lists one background mode, unlike the default root, and leaves out the bundle identifier so
  // that the fallback further down is used.
  writeFile(root / "Info.plist",
            "<plist><dict><key>UIBackgroundModes</key><array><string>fetch</string></array></dict></plist>");
  writeFile(root / "en.lproj" / "Localizable.strings", "\"hello\" = \"Hello\";\n");
  writeFile(root / "fr.lproj" / "Localizable.strings", "\"hello\" = \"Bonjour\";\n");
  writeFile(root / "de.lproj" / "Localizable.strings", "\"hello\" = \"Hallo\"\n");  // no ";"
  writeFile(root / "KXProgressHUD.bundle" / "success.png", "png");
  writeFile(root / "appium.json", R"({"enabled": true})");
  auto& bundle = Bundle::main();
  // Redirects the shared bundle, so lookups from here on go to the folder above until the root is
  // reset at the end.
  bundle.setResourcesRoot(root);

  EXPECT_TRUE(bundle.hasBackgroundModes());
  EXPECT_EQ(bundle.pathForResource("Localizable", "strings", {}, "fr"), root / "fr.lproj" / "Localizable.strings");
  EXPECT_EQ(bundle.pathForResource("success", "png", "KXProgressHUD.bundle"),
            root / "KXProgressHUD.bundle" / "success.png");
  EXPECT_FALSE(bundle.pathForResource("../Info", "plist"));
  EXPECT_FALSE(bundle.pathForResource("Localizable", "strings", {}, "../en"));
  EXPECT_EQ(bundle.localizedString("hello", "hello", "Localizable", "fr"), "Bonjour");
  // The French table exists but lacks this key, so the second argument comes back. A missing
  // table, as for "es" below, gives the same result here, and stringsTable is the call that tells
  // the two apart.
  EXPECT_EQ(bundle.localizedString("missing", "fallback", "Localizable", "fr"), "fallback");
  EXPECT_EQ(bundle.localizedString("hello", "hello", "Localizable", "es"), "hello");  // no table
  EXPECT_FALSE(bundle.stringsTable("Localizable", "es").ok());
  auto broken = bundle.stringsTable("Localizable", "de");
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error().message.find("line"), std::string::npos);
  auto appium = foundation::loadJsonFile(*bundle.pathForResource("appium", "json"));
  ASSERT_TRUE(appium.ok());
  EXPECT_EQ((*appium)["enabled"], true);
  // The bundle identifier falls back to the process name.
  EXPECT_EQ(bundle.bundleIdentifier(), "test_platform_foundation");

  // An empty optional brings back the default root; without this, later tests in the process would
  // read the fake folder.
  bundle.setResourcesRoot(std::nullopt);
  EXPECT_EQ(bundle.bundleIdentifier(), "com.kolvane.merchant");
}

TEST(PropertyListTest, LoadsEveryValueKind) {
  auto parsed = PropertyList::parse(kPlist);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  const Json& v = *parsed;
  EXPECT_EQ(v["appSettings"]["client_id"], 12345);
  // Json compares integers and floating-point numbers by amount, so the equality above would also
  // hold for 12345.0. The kind needs its own check.
  EXPECT_TRUE(v["appSettings"]["client_id"].is_number_integer());
  EXPECT_EQ(v["ServerMap"]["US"]["url"], "https://127.0.0.1:8443/us/");
  EXPECT_EQ(v["negative"], -7);
  EXPECT_TRUE(v["ratio"].is_number_float());
  EXPECT_DOUBLE_EQ(v["ratio"].get<double>(), 0.5);
  EXPECT_EQ(v["on"], true);
  EXPECT_EQ(v["off"], false);
  EXPECT_EQ(v["when"], "2026-01-02T03:04:05Z");
  // Data stays base64 text with its line breaks removed ("aGVs" and "bG8=" joined), not decoded
  // bytes.
  EXPECT_EQ(v["blob"], "aGVsbG8=");
  EXPECT_EQ(v["list"], Json::array({"a & b", 2, Json::array()}));
  EXPECT_EQ(v["empty"], "");
  EXPECT_EQ(v["spaces"], "  ");
}

TEST(PropertyListTest, MalformedDocumentsAreErrors) {
  const char* cases[] = {
      "",
      "not xml at all",
      "<plist><dict><key>a</key><string>x</string>",                    // unclosed
      "<dict><key>a</key><string>x</string></dict>",                     // no plist root
      "<plist><dict><key>a</key></dict></plist>",                        // key without value
      "<plist><dict><string>x</string><string>y</string></dict></plist>",  // value without key
      "<plist><integer>12x</integer></plist>",
      "<plist><integer></integer></plist>",
      "<plist><integer>99999999999999999999999</integer></plist>",
      "<plist><real>abc</real></plist>",
      "<plist><date>yesterday</date></plist>",
      "<plist><data>@@@@</data></plist>",
      "<plist><unknown/></plist>",
      "<plist><string>a</string><string>b</string></plist>",
      "<plist><array>text<string>a</string></array></plist>",
  };
  // Each case must fail with a message that says "property list", so that an error shown on its
  // own still tells what kind of input was refused.
  for (const char* xml : cases) {
    SCOPED_TRACE(xml);
    auto parsed = PropertyList::parse(xml);
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error().message.find("property list"), std::string::npos);
  }
  EXPECT_FALSE(PropertyList::load("/nonexistent/file.plist").ok());
}

TEST(PropertyListTest, BinaryPropertyListsAreRefusedBySaying) {
  // The explicit length is the 8 characters of "bplist00" plus four more bytes; the 20 zero bytes
  // appended next bring the input to 32. Both parsers must recognise the format and say so, not
  // report a syntax error.
  std::string binary("bplist00\xd1\x01\x02Q", 12);
  binary.append(20, '\0');
  auto parsed = PropertyList::parse(binary);
  ASSERT_FALSE(parsed.ok());
  EXPECT_NE(parsed.error().message.find("binary property lists are not read"), std::string::npos)
      << parsed.error().message;
  auto table = StringsFile::parse(binary);
  ASSERT_FALSE(table.ok());
  EXPECT_NE(table.error().message.find("binary property lists are not read"), std::string::npos);
}

TEST(PropertyListTest, TheWholeTextOfAStringIsRead) {
  // A null text marks the case where the split text is a dictionary key; it is checked by looking
  // up "name", which the parser must join from "na" and "me" around the comment.
  const struct {
    const char* xml;
    const char* text;
  } cases[] = {
      {"<plist><string>before<!-- note -->after</string></plist>", "beforeafter"},
      {"<plist><string>a <![CDATA[<b> & c]]> d</string></plist>", "a <b> & c d"},
      {"<plist><string><!-- only a comment --> x </string></plist>", " x "},
      {"<plist><dict><key>na<!-- c -->me</key><string>v</string></dict></plist>", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    auto parsed = PropertyList::parse(c.xml);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    if (c.text) {
      EXPECT_EQ(*parsed, c.text);
    } else {
      EXPECT_EQ(parsed->at("name"), "v");
    }
  }
  // Comments and CDATA may interrupt a string, but a child element may not.
  EXPECT_FALSE(PropertyList::parse("<plist><string>a<b/>c</string></plist>").ok());
}

TEST(StringsFileTest, ParsesCommentsEscapesAndEncodings) {
  // Backslashes are doubled for C++, so the parser sees \t, \n and \U00e9 as written escapes and
  // must decode them itself. \UD83D and \UDE00 are the two halves of one emoji and have to be
  // joined. The last entry has no value, so its key is its value too.
  const std::string body =
      "/* A block\n comment */\n"
      "// a line comment\n"
      "\"plain\" = \"Plain text\";\n"
      "\"escapes\" = \"tab\\there\\nnew \\\"quoted\\\" back\\\\slash\";\n"
      "\"unicode\" = \"caf\\U00e9 \\UD83D\\UDE00\";\n"
      "\"%@ items\"=\"%@ Artikel\"; // trailing comment\n"
      "\"utf8\" = \"Größe ✓\";\n"
      "bare_key = \"bare\";\n"
      "\"same\";\n";
  const std::u16string body16 =
      u"/* c */ \"hello\" = \"Grüße 😀\";\n\"two\" = \"2\";\n";

  struct Case {
    const char* name;
    std::string bytes;
  };
  // The same body with and without a UTF-8 byte-order mark. A mark that was not skipped would
  // stand in front of the opening comment as stray text.
  const Case encodings[] = {
      {"utf8", body},
      {"utf8 bom", "\xEF\xBB\xBF" + body},
  };
  for (const auto& c : encodings) {
    SCOPED_TRACE(c.name);
    auto table = StringsFile::parse(c.bytes);
    ASSERT_TRUE(table.ok()) << table.error().message;
    EXPECT_EQ(table->at("plain"), "Plain text");
    EXPECT_EQ(table->at("escapes"), "tab\there\nnew \"quoted\" back\\slash");
    EXPECT_EQ(table->at("unicode"), "café 😀");
    EXPECT_EQ(table->at("%@ items"), "%@ Artikel");
    EXPECT_EQ(table->at("utf8"), "Größe ✓");
    EXPECT_EQ(table->at("bare_key"), "bare");
    EXPECT_EQ(table->at("same"), "same");
    EXPECT_EQ(table->size(), 7u);
  }
  // The body holds an emoji, which takes two UTF-16 units, so both byte orders are tried on a
  // surrogate pair as well as on single units.
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "utf16 be" : "utf16 le");
    auto table = StringsFile::parse(utf16(body16, bigEndian));
    ASSERT_TRUE(table.ok()) << table.error().message;
    EXPECT_EQ(table->at("hello"), "Grüße 😀");
    EXPECT_EQ(table->at("two"), "2");
  }
}

TEST(StringsFileTest, MalformedTablesAreClearErrors) {
  // Pairs a broken table with a fragment its error message must contain, so that a case failing
  // for another reason is noticed.
  struct Case {
    std::string bytes;
    const char* mentions;
  };
  // In the UTF-8 case, C3 opens a two-byte sequence that 28 cannot continue. The first UTF-16 case
  // has a lone byte after its mark, half a unit. The second holds the unit D800 followed by an
  // ordinary 0041, and needs its length of 6 given because it contains zero bytes, where a plain
  // literal would end early.
  const Case cases[] = {
      {"\"a\" = \"b\"", "\";\""},
      {"\"a\" = \"b\";\n\"c\" \"d\";", "line 2"},
      {"\"a\" = \"unterminated;", "unterminated string"},
      {"/* never closed", "unterminated comment"},
      {"\"a\" = ;", "expected"},
      {"\"a\" = \"\\UD83D\";", "surrogate"},
      {"\"a\" = \"\\UZZZZ\";", "\\U"},
      {"\"a\" = \"\xC3\x28\";", "UTF-8"},
      {"\xFF\xFE\x3D", "UTF-16"},
      {std::string("\xFF\xFE\x00\xD8\x41\x00", 6), "surrogate"},
      {"= \"b\";", "expected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto table = StringsFile::parse(c.bytes);
    ASSERT_FALSE(table.ok());
    EXPECT_NE(table.error().message.find(c.mentions), std::string::npos) << table.error().message;
  }
  // A table without entries is valid, whether the text is empty or holds just a comment.
  EXPECT_TRUE(StringsFile::parse("").ok());
  EXPECT_TRUE(StringsFile::parse("  // only a comment\n").ok());
}

TEST(JsonTest, ParsesKeepsKindsAndReportsMalformedText) {
  auto parsed = foundation::parseJson(R"({"a": null, "b": true, "c": 1, "d": 1.5, "e": [], "f": "x"})");
  ASSERT_TRUE(parsed.ok());
  EXPECT_TRUE((*parsed)["a"].is_null());
  // A null member and an absent one are different things, and contains is what separates them. It
  // also adds nothing, whereas indexing a non-const Json with an unknown key inserts a null
  // member.
  EXPECT_TRUE(parsed->contains("a"));
  EXPECT_FALSE(parsed->contains("z"));
  EXPECT_TRUE((*parsed)["b"].is_boolean());
  EXPECT_TRUE((*parsed)["c"].is_number_integer());
  EXPECT_TRUE((*parsed)["d"].is_number_float());
  // A bare number parses, although isValidJsonBody refuses one as a body.
  EXPECT_TRUE(foundation::parseJson("42").ok());

  for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "nul", "{\"a\" 1}"}) {
    SCOPED_TRACE(bad);
    auto r = foundation::parseJson(bad);
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.error().message.empty());
  }
  const fs::path bad = foundation::UserDefaults::settingsDirectory() / "bad.json";
  writeFile(bad, "{\"truncated\": ");
  auto fromFile = foundation::loadJsonFile(bad);
  ASSERT_FALSE(fromFile.ok());
  // Errors from a file must name it, since the parser's own message knows just the text.
  EXPECT_NE(fromFile.error().message.find("bad.json"), std::string::npos);
  EXPECT_FALSE(foundation::loadJsonFile("/nonexistent.json").ok());
}

// A text of `depth` nested arrays around a number.
std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

TEST(JsonTest, NestingDeeperThanTheLimitIsAnErrorNotACrash) {
  // The depth counts opening brackets, so exactly this many nested arrays must still parse and one
  // more must not.
  const std::size_t limit = foundation::kMaxJsonDepth;
  auto atLimit = foundation::parseJson(nestedArrays(limit));
  ASSERT_TRUE(atLimit.ok()) << atLimit.error().message;
  // What the parsed value goes through afterwards works at the limit.
  EXPECT_EQ(foundation::compactJson(*atLimit), nestedArrays(limit));
  // Copying and comparing both walk the whole nesting, so this shows that they cope with the
  // deepest value the parser lets through.
  EXPECT_EQ(Json(*atLimit), *atLimit);

  struct Case {
    std::string text;
    const char* what;
  };
  std::string objects;
  // Runs one time more than the limit, and the closing braces below match that count, so the text
  // is well formed and fails for its depth alone.
  for (std::size_t i = 0; i <= limit; ++i) objects += "{\"a\":";
  objects += "1" + std::string(limit + 1, '}');
  // In the last case the arrays are at the limit by themselves; the object around them adds the
  // level that is too many. The text that is never closed must give the depth message too, so the
  // limit has to act during reading and not after a complete parse.
  const Case cases[] = {
      {nestedArrays(limit + 1), "one level past the limit"},
      {objects, "objects one level past the limit"},
      // About 100 kB: 50,000 levels, the answer that overflowed the stack.
      {nestedArrays(50000), "50,000 levels"},
      {std::string(50000, '['), "50,000 levels never closed"},
      {R"({"ok": 1, "deep": )" + nestedArrays(limit) + "}", "a member one level past the limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto parsed = foundation::parseJson(c.text);
    ASSERT_FALSE(parsed.ok());
    // The number is spelled out in the message, so a change of kMaxJsonDepth must be made here
    // too.
    EXPECT_EQ(parsed.error().message, "JSON nested deeper than 512 levels");
  }
}

TEST(JsonTest, IntegersKeepTheirDigits) {
  struct Case {
    const char* literal;
    Json expected;
  };
  // The limits are tried on both sides: 18446744073709551615 is the largest unsigned 64-bit value
  // and stays a number, and one more becomes a string. The same holds below the smallest signed
  // value, -9223372036854775808.
  const Case cases[] = {
      // Inside the 64-bit ranges: integers of their exact value.
      {"9223372036854775807", Json(std::int64_t{9223372036854775807})},
      {"-9223372036854775808", Json(std::numeric_limits<std::int64_t>::min())},
      {"18446744073709551615", Json(std::numeric_limits<std::uint64_t>::max())},
      // Outside both: the digits as they stand, never a rounded floating-point number.
      {"18446744073709551616", Json("18446744073709551616")},
      {"123456789012345678901234567890", Json("123456789012345678901234567890")},
      {"-9223372036854775809", Json("-9223372036854775809")},
      {"-123456789012345678901234567890", Json("-123456789012345678901234567890")},
      // Real numbers stay real numbers.
      {"1.5", Json(1.5)},
      {"1e3", Json(1000.0)},
      {"123456789012345678901234567890.0", Json(123456789012345678901234567890.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.literal);
    auto parsed = foundation::parseJson(std::string(R"({"id":)") + c.literal + "}");
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const Json& id = (*parsed)["id"];
    // Kinds are compared before the value, because an integer and a floating-point number of equal
    // amount count as equal.
    EXPECT_EQ(id.is_string(), c.expected.is_string());
    EXPECT_EQ(id.is_number_float(), c.expected.is_number_float());
    EXPECT_EQ(id, c.expected);
  }
  // is_number_integer is true for unsigned values as well, so the unsigned kind is asked for by
  // name.
  EXPECT_TRUE((*foundation::parseJson("18446744073709551615")).is_number_unsigned());
  EXPECT_TRUE((*foundation::parseJson("-1")).is_number_integer());
  // A literal too large even for a double is refused, not turned into infinity.
  EXPECT_FALSE(foundation::parseJson("1" + std::string(400, '0')).ok());
}

TEST(JsonTest, BodyValidityAndCompactSerialisation) {
  struct Case {
    Json value;
    bool valid;
  };
  // A body must be an object or array at the top, and what it contains must be expressible in
  // JSON: NaN, infinity and binary values are refused even when nested.
  const Case cases[] = {
      {Json::object(), true},
      {Json::array(), true},
      {Json{{"a", Json::array({1, 2.5, "x", nullptr, true, Json{{"b", "c"}}})}}, true},
      {Json("text"), false},
      {Json(5), false},
      {Json(nullptr), false},
      {Json{{"nan", std::nan("")}}, false},
      {Json::array({std::numeric_limits<double>::infinity()}), false},
      {Json::binary({1, 2}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(foundation::isValidJsonBody(c.value), c.valid);
  }
  EXPECT_EQ(foundation::compactJson(Json{{"a", Json::array({1, "b c"})}, {"d", nullptr}}),
            R"({"a":[1,"b c"],"d":null})");
  // FF cannot occur in UTF-8. It is replaced by U+FFFD, written EF BF BD, where the Json type's
  // default dump would throw.
  EXPECT_EQ(foundation::compactJson(Json("bad \xFF utf8")), "\"bad \xEF\xBF\xBD utf8\"");
}
