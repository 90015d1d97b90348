/*
 * Checks the text helpers against fixed inputs and exact results, from collation and regular
 * expressions through Unicode lengths and number parsing to locale lookup. Many tests walk a table
 * of cases under SCOPED_TRACE, so a failure names the input that caused it. The current locale and
 * the preferred languages are process-wide overrides, and the tests that share the fixture have
 * them cleared after each run. The locale test also edits environment variables, which the fixture
 * does not restore, and there the order of clearing and setting decides which source is read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "platform/foundation/Collator.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/Text.h"

#include <unicode/locid.h>

using foundation::Collator;
using foundation::Locale;
using foundation::NumberFormatter;
using foundation::Regex;
using foundation::Text;

class TextTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT has left the test early, so an override such as fr_CA cannot leak
  // into the next test. Passing nullopt removes an override rather than setting an empty one.
  void TearDown() override {
    Locale::setCurrent(std::nullopt);
    Locale::setPreferredLanguages(std::nullopt);
  }
};

TEST_F(TextTest, CollationIgnoresCaseAndAccentsAtPrimaryStrength) {
  Locale::setCurrent("en_US");
  EXPECT_EQ(Collator::compareCaseDiacriticInsensitive("é", "e"), 0);
  EXPECT_EQ(Collator::compareCaseDiacriticInsensitive("CAFÉ", "cafe"), 0);
  EXPECT_EQ(Collator::compareCaseDiacriticInsensitive("Émile", "emile"), 0);
  // The accent carries no weight, so the second letters decide: a sorts before b.
  EXPECT_LT(Collator::compareCaseDiacriticInsensitive("éa", "eb"), 0);
  EXPECT_GT(Collator::compareCaseDiacriticInsensitive("Zoe", "élan"), 0);

  // Sorting puts accented and capitalised forms with their plain letters.
  std::vector<std::string> names = {"zebra", "Éclair", "apple", "eclipse", "Banana", "école"};
  // By raw bytes "Banana" would come before "apple" and "Éclair" after "zebra". At primary
  // strength "Éclair", "eclipse" and "école" all begin with e and c, and are placed by what
  // follows: "la", "li", then "o".
  const Collator primary(Locale::root(), Collator::Strength::Primary);
  std::stable_sort(names.begin(), names.end(),
                   [&](const std::string& a, const std::string& b) { return primary.compare(a, b) < 0; });
  EXPECT_EQ(names, (std::vector<std::string>{"apple", "Banana", "Éclair", "eclipse", "école", "zebra"}));

  // ASCII pairs compare bytewise; anything else by root collation.
  EXPECT_LT(Collator::compareLocalized("B", "a"), 0);
  // The first byte of é is 0xC3, above the 0x66 of f, so a bytewise comparison would give the
  // opposite sign.
  EXPECT_LT(Collator::compareLocalized("é", "f"), 0);
  EXPECT_TRUE(Collator::containsCaseInsensitive("Hello WORLD", "o wor"));
  // ß matches SS, so the text found can have more characters than the text sought.
  EXPECT_TRUE(Collator::containsCaseInsensitive("STRASSE", "straße"));
  EXPECT_FALSE(Collator::containsCaseInsensitive("abc", "d"));
}

TEST_F(TextTest, RegularExpressions) {
  // The first alternative is greedy from the start up to a "<"; the second needs at least one
  // character after ">". In the second input both match, "NSObject<" and ">extra", which leaves
  // only the middle.
  auto tags = Regex::make("(^.+<)|(>.+$)");
  ASSERT_TRUE(tags.ok());
  EXPECT_EQ(tags->replaceAll("MTRedeemPresenter<MTProtocol>", ""), "MTProtocol>");  // ">.+$" needs a tail
  EXPECT_EQ(tags->replaceAll("NSObject<MTRedeemView>extra", ""), "MTRedeemView");

  auto prefix = Regex::make("^MT");
  EXPECT_EQ(prefix->replaceAll("MTRedeemError", ""), "RedeemError");
  EXPECT_EQ(Regex::make("Error$")->replaceAll("MTRedeemError", ""), "MTRedeem");

  // The letters take "ABC", the zeros take "000" and the group takes "123", hence a length of 9
  // with "xyz" left over. Without the case option every part could match nothing, and the first
  // match would be empty at offset 0.
  auto code = Regex::make("[a-z]*0*(\\d*)", {.caseInsensitive = true});
  auto match = code->firstMatch("ABC000123xyz");
  ASSERT_TRUE(match);
  EXPECT_EQ(match->groups.at(1), "123");
  EXPECT_EQ(match->location, 0u);
  EXPECT_EQ(match->length, 9u);

  auto optional = Regex::make("(a)|(b)");
  auto m = optional->firstMatch("xb");
  ASSERT_TRUE(m);
  // A group that took no part in the match is an absent value, not an empty string, and the groups
  // after it keep their numbers.
  EXPECT_FALSE(m->groups.at(1));
  EXPECT_EQ(m->groups.at(2), "b");
  EXPECT_EQ(m->location, 1u);

  // Byte offsets in UTF-8 text.
  auto after = Regex::make("d")->firstMatch("é😀d");
  ASSERT_TRUE(after);
  // é takes two bytes and the emoji four, so "d" is at 6; counted in UTF-16 units it would be at
  // 3.
  EXPECT_EQ(after->location, 6u);
  EXPECT_EQ(Regex::make("(\\w+)@(\\w+)")->replaceAll("ann@x bob@y", "$2:$1"), "x:ann y:bob");
  EXPECT_EQ(Regex::make("o")->allMatches("foo boo").size(), 4u);

  // A bad pattern comes back as an error value, to be checked with ok() before use. The one-call
  // form has no way to report it and answers false, the same as for no match.
  for (const char* invalid : {"(", "[a-", "*x", "a{2,1}", "(?<name"}) {
    SCOPED_TRACE(invalid);
    auto r = Regex::make(invalid);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find("invalid regular expression"), std::string::npos);
    EXPECT_FALSE(Regex::matches("anything", invalid));
  }
  EXPECT_TRUE(Regex::matches("a.b@c.de", "^[^@]+@[^@]+\\.[a-z]{2,}$"));
}

TEST_F(TextTest, Utf16LengthsAndGraphemes) {
  struct Case {
    const char* text;
    std::size_t utf16;
    std::size_t graphemes;
    const char* first;
  };
  // The three counts part ways where characters are joined. The family is three emoji of two units
  // each plus two one-unit joiners, 8, and "x" makes 9 units but only 2 graphemes. The flag is two
  // regional indicators of two units each, 4 units in one grapheme.
  const Case cases[] = {
      {"", 0, 0, ""},
      {"abc", 3, 3, "a"},
      {"é", 1, 1, "é"},
      {"e\xCC\x81x", 3, 2, "e\xCC\x81"},  // e + combining acute
      {"😀a", 3, 2, "😀"},
      {"👨‍👩‍👧x", 9, 2, "👨‍👩‍👧"},
      {"🇫🇷", 4, 1, "🇫🇷"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text::utf16Length(c.text), c.utf16);
    EXPECT_EQ(Text::graphemeCount(c.text), c.graphemes);
    EXPECT_EQ(Text::firstGrapheme(c.text), c.first);
    // The round trip must give back the same bytes, so "e" with a combining accent may not be
    // composed into "é".
    EXPECT_EQ(Text::toUtf8(Text::toUtf16(c.text)), c.text);
  }
  // The emoji fills units 2 and 3. A limit of 2 would cut it in half, so it is left out whole; a
  // limit of 3 just takes it in.
  EXPECT_EQ(Text::utf16Prefix("a😀b", 2), "a");  // never splits a surrogate pair
  EXPECT_EQ(Text::utf16Prefix("a😀b", 3), "a😀");
  EXPECT_EQ(Text::toUtf8(u"\xD800x"), "\xEF\xBF\xBDx");  // lone surrogate
  EXPECT_EQ(Text::utf16Length("bad\xFF"), 4u);              // invalid byte counts as U+FFFD
  // "\r\n" is a single break; taken as two it would put an empty line between "a" and "b".
  EXPECT_EQ(Text::lines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(TextTest, TrimmingCharacterClassesAndCase) {
  EXPECT_EQ(Text::trimmingWhitespaceAndNewlines(" \t\n\u00A0hello world\u2028\r\n "), "hello world");
  // The newline is not whitespace here, so trimming from the end drops the last space and stops at
  // it.
  EXPECT_EQ(Text::trimmingWhitespace(" \thello\n "), "hello\n");
  EXPECT_EQ(Text::trimmingWhitespaceAndNewlines(" \n "), "");
  EXPECT_TRUE(Text::isAllDecimalDigits("0123"));
  EXPECT_TRUE(Text::isAllDecimalDigits("٠١٢"));  // Arabic-Indic digits are decimal digits
  EXPECT_FALSE(Text::isAllDecimalDigits("12a"));
  // Empty text has no digit that fails the test, yet it must still answer false.
  EXPECT_FALSE(Text::isAllDecimalDigits(""));
  EXPECT_TRUE(Text::containsDecimalDigit("abc5"));
  EXPECT_FALSE(Text::containsDecimalDigit("abc"));

  EXPECT_EQ(Text::uppercased("straße", Locale("de_DE")), "STRASSE");
  // The locale changes the result: Turkish pairs i with a dotted capital.
  EXPECT_EQ(Text::uppercased("istanbul", Locale("tr_TR")), "İSTANBUL");
  EXPECT_EQ(Text::uppercased("istanbul", Locale("en_US")), "ISTANBUL");
  // Letters after the first of a word are lowered, and the double space and the tab are kept as
  // they were.
  EXPECT_EQ(Text::capitalized("hello WORLD  élan\tx", Locale("en_US")), "Hello World  Élan\tX");
}

TEST_F(TextTest, LenientValueReadsOfText) {
  struct Case {
    const char* text;
    double asDouble;
    long long asLongLong;
    bool asBool;
  };
  // Each read takes the longest numeric start and ignores the rest. "  -3.5e2x" is -350 as a
  // double, but the integer read stops at the point and gives -3. The boolean also accepts words
  // such as "YES", and ".5" is false although its double is not zero. "0x1A" stops after the 0,
  // "1e" drops the unfinished exponent, and "inf" is not taken as a number.
  const Case cases[] = {
      {"", 0, 0, false},
      {"abc", 0, 0, false},
      {"42", 42, 42, true},
      {"  -3.5e2x", -350, -3, true},
      {"12abc", 12, 12, true},
      {"+7", 7, 7, true},
      {".5", 0.5, 0, false},
      {"0", 0, 0, false},
      {"00009", 9, 9, true},
      {"-0", 0, 0, false},
      {"YES", 0, 0, true},
      {"yes", 0, 0, true},
      {"true", 0, 0, true},
      {"no", 0, 0, false},
      {"false", 0, 0, false},
      {"0x1A", 0, 0, false},
      {"1e", 1, 1, true},
      {"inf", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(Text::doubleValue(c.text), c.asDouble);
    EXPECT_EQ(Text::longLongValue(c.text), c.asLongLong);
    EXPECT_EQ(Text::intValue(c.text), static_cast<int>(c.asLongLong));
    EXPECT_EQ(Text::boolValue(c.text), c.asBool);
  }
  // Out-of-range text is clamped to the nearest limit. Cutting the 64-bit value down to 32 bits
  // would give 1215752191 instead.
  EXPECT_EQ(Text::intValue("99999999999"), INT_MAX);
  EXPECT_EQ(Text::intValue("-99999999999"), INT_MIN);
  EXPECT_EQ(Text::longLongValue("99999999999"), 99999999999LL);
  EXPECT_EQ(Text::longLongValue("-9223372036854775808"), LLONG_MIN);
  EXPECT_TRUE(std::isinf(Text::doubleValue("1e999")));
  EXPECT_EQ(Text::doubleValue("1e-999"), 0.0);
  EXPECT_FLOAT_EQ(Text::floatValue("2.5"), 2.5f);
}

TEST_F(TextTest, NumberFormattingAndParsing) {
  NumberFormatter us(NumberFormatter::Style::Decimal, Locale("en_US"));
  EXPECT_EQ(us.string(1234567.891), "1,234,567.891");
  us.setMaximumFractionDigits(1);
  EXPECT_EQ(us.string(1234.56), "1,234.6");
  // 0.25 is exact in binary, so this is a true tie; rounding half up would give 0.3.
  EXPECT_EQ(us.string(0.25), "0.2");  // half-even
  us.setUsesGroupingSeparator(false);
  // The fraction limit of 1 set above still holds, since settings build up on the same formatter.
  EXPECT_EQ(us.string(1234.5), "1234.5");

  NumberFormatter de(NumberFormatter::Style::Decimal, Locale("de_DE"));
  EXPECT_EQ(de.string(1234.5), "1.234,5");
  EXPECT_EQ(de.number("1.234,5"), 1234.5);
  EXPECT_EQ(NumberFormatter::parseDecimal("1,234.5", Locale("en_US")), 1234.5);
  EXPECT_EQ(NumberFormatter::parseDecimal("-12", Locale("en_US")), -12);
  // The strict parse must use up the whole text: "12abc" is refused here, while Text::intValue
  // reads 12 from it.
  for (const char* bad : {"", "abc", "12abc", "1.2.3", " "}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(NumberFormatter::parseDecimal(bad, Locale("en_US")));
  }

  NumberFormatter plain(NumberFormatter::Style::None, Locale("en_US"));
  EXPECT_EQ(plain.string(1234567.0), "1234567");
  EXPECT_EQ(plain.string(12LL), "12");

  struct Money {
    const char* pattern;
    double amount;
    const char* expected;
  };
  // A literal "$" in the pattern stays whatever symbol is set; only "¤" is replaced by it. The
  // minus goes before the whole prefix, giving "-$5.00". "##" drops unneeded decimals while "00"
  // keeps them, and 99.999 rounds up to 100.00.
  const Money money[] = {
      {"$#,##0.00", 1234.5, "$1,234.50"},
      {"$#,##0.00", -5, "-$5.00"},
      {"$#,##0.00;($#,##0.00)", -5, "-$5.00"},  // positive subpattern only
      {"$#,##0.##", 1234, "$1,234"},
      {"#,##0.00 €", 99.999, "100.00 €"},
      {"¤#,##0.00", 3.5, "€3.50"},
  };
  for (const auto& m : money) {
    SCOPED_TRACE(m.pattern);
    NumberFormatter f(NumberFormatter::Style::Decimal, Locale("en_US"));
    f.setPositiveFormat(m.pattern);
    f.setCurrencySymbol("€");
    EXPECT_EQ(f.string(m.amount), m.expected);
  }
  NumberFormatter euro(NumberFormatter::Style::Decimal, Locale("fr_FR"));
  euro.setPositiveFormat("#,##0.00 ¤");
  // The code alone is enough for the € sign in this locale; no symbol is set.
  euro.setCurrencyCode("EUR");
  EXPECT_EQ(euro.string(1234.5), "1\u202F234,50 €");

  struct Whole {
    const char* text;
    std::optional<long long> value;
  };
  // Only an optional sign and ASCII digits are accepted, so the Arabic-Indic digits that
  // isAllDecimalDigits allows are refused here. One past LLONG_MAX gives no value instead of being
  // clamped.
  const Whole wholes[] = {
      {"42", 42}, {"-42", -42}, {"+7", 7}, {"007", 7}, {"", std::nullopt}, {"-", std::nullopt},
      {" 1", std::nullopt}, {"1.0", std::nullopt}, {"12a", std::nullopt}, {"١٢", std::nullopt},
      {"9223372036854775807", LLONG_MAX}, {"9223372036854775808", std::nullopt}, {"-9223372036854775808", LLONG_MIN},
  };
  for (const auto& w : wholes) {
    SCOPED_TRACE(w.text);
    EXPECT_EQ(NumberFormatter::parseWholeNumber(w.text), w.value);
  }
}

TEST_F(TextTest, LocalesAndPreferredLanguages) {
  EXPECT_EQ(Locale::posix().identifier(), "en_US_POSIX");
  Locale::setCurrent("fr_CA");
  EXPECT_EQ(Locale::current().identifier(), "fr_CA");
  EXPECT_EQ(Locale::current().countryCode(), "CA");
  EXPECT_EQ(Locale::current().languageCode(), "fr");
  EXPECT_FALSE(Locale("fr").countryCode());

  Locale::setPreferredLanguages(std::vector<std::string>{"de-DE", "en"});
  EXPECT_EQ(Locale::preferredLanguages().front(), "de-DE");
  // The override has to go first, or "de-DE" would hide what the environment says.
  Locale::setPreferredLanguages(std::nullopt);
  ::setenv("LANGUAGE", "fr_FR:en", 1);
  EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"fr-FR", "en"}));
  ::unsetenv("LANGUAGE");
  const char* lang = std::getenv("LANG");
  // Copied into a string because the pointer from getenv may no longer be valid once setenv
  // changes the variable.
  const std::string savedLang = lang ? lang : "";
  ::setenv("LANG", "pt_BR.UTF-8", 1);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  // LANGUAGE, LC_ALL and LC_MESSAGES are unset by now, as each would take precedence over LANG.
  // The ".UTF-8" suffix is dropped and the underscore becomes a hyphen.
  EXPECT_EQ(Locale::preferredLanguages().front(), "pt-BR");
  ::setenv("LANG", "C.UTF-8", 1);
  // The "C" locale names no language, so the list falls back to English.
  EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string>{"en"});
  if (savedLang.empty()) {
    ::unsetenv("LANG");
  } else {
    ::setenv("LANG", savedLang.c_str(), 1);
  }
}

// The language and region read straight from the usual identifiers must be ICU's, and whatever
// is not plain must still reach ICU (scripts, variants, odd case, replaced codes, junk).
TEST(LocaleCodesTest, LanguageAndRegionAgreeWithIcu) {
  // The expected values are asked of ICU at run time instead of being written out, so the two stay
  // in step when ICU's own data changes.
  for (const std::string id :
       {"en", "en_US", "en-US", "fr_CA", "de_DE", "pt_BR", "es_419", "haw_US", "en_US_POSIX", "zh_Hant_TW",
        "sr_Latn", "EN_us", "en_us", "iw_IL", "in_ID", "ji", "mo_MD", "e", "english", "en_", "_US", "en_USA",
        "en_1", "", "de-CH-1996", "C", "ca_ES@valencia"}) {
    const icu::Locale icu = icu::Locale::createFromName(id.c_str());
    SCOPED_TRACE(id);
    EXPECT_EQ(Locale(id).languageCode(), icu.getLanguage());
    const std::string country = icu.getCountry();
    // ICU gives an empty string for no region where Locale gives no value, so the two are brought
    // to one form before comparing.
    EXPECT_EQ(Locale(id).countryCode(), country.empty() ? std::nullopt : std::optional<std::string>(country));
  }
}

TEST(TextValidUtf8Test, AcceptsWellFormedTextAndRefusesMalformedBytes) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  // Well-formed bit patterns are not enough. C0 AF spends two bytes on 0x2F, which fits in one; ED
  // A0 80 decodes to U+D800 and F4 90 80 80 to U+110000, neither of which UTF-8 may carry.
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"caf\xC3\xA9", true},                 // é
      {"\xE2\x82\xAC", true},                // €
      {"\xF0\x9F\x98\x80", true},            // an emoji, four bytes
      {"\xC3", false},                       // cut short
      {"\x80", false},                       // stray continuation byte
      {"\xC0\xAF", false},                   // overlong "/"
      {"\xED\xA0\x80", false},               // a surrogate
      {"\xF4\x90\x80\x80", false},           // beyond U+10FFFF
      {"\xE2\x82", false},                   // cut short inside a three-byte form
      {"ok\xFF", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(foundation::Text::isValidUtf8(c.bytes), c.valid) << "bytes of size " << c.bytes.size();
  }
}

// Each byte that starts no valid sequence becomes U+FFFD; everything valid around it stays as it was.
TEST(TextValidUtf8Test, ReplacingKeepsValidStretches) {
  // Replacement goes byte by byte, not once per broken sequence: E2 82 before "x" gives two marks,
  // and the three bytes of the surrogate give three. The literals with "b" after \xFF are split
  // because the hex escape would otherwise take in the b.
  const struct {
    std::string bytes;
    std::string expected;
    std::size_t replaced;
  } cases[] = {
      {"", "", 0},
      {"plain ascii", "plain ascii", 0},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80", 0},
      {"\xFF", "\xEF\xBF\xBD", 1},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b", 1},
      {"ab\xC3", "ab\xEF\xBF\xBD", 1},                                   // cut short at the end
      {"\xE2\x82x\xE2\x82\xAC", "\xEF\xBF\xBD\xEF\xBF\xBDx\xE2\x82\xAC", 2},  // each byte of a cut form
      {"\xC0\xAF/", "\xEF\xBF\xBD\xEF\xBF\xBD/", 2},                     // overlong
      {"\xED\xA0\x80z", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz", 3},     // a surrogate
      {"{\"k\":\"\xC3\xA9\xFE\"}\n", "{\"k\":\"\xC3\xA9\xEF\xBF\xBD\"}\n", 1},
  };
  for (const auto& c : cases) {
    // Starts at a count that no case expects, so a call that leaves it unwritten fails, even where
    // nothing is replaced and 0 is due.
    std::size_t replaced = 99;
    EXPECT_EQ(foundation::Text::replacingInvalidUtf8(c.bytes, &replaced), c.expected) << c.bytes;
    EXPECT_EQ(replaced, c.replaced) << c.bytes;
  }
}
