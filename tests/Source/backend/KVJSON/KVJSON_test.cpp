/*
 * Exercises the typed reads of KVJSON on one shared parsed answer, and in places on small JSON
 * objects or store dictionaries built on the spot. Each read is checked for the converted value,
 * and many also for what comes back when the key is missing or holds another kind: the caller's
 * default, or an empty optional. Later tests compare the date reads with DateFormatter as a
 * reference and run fractions of growing length through them. The shared answer is constant, so
 * the tests can run in any order; the one piece of process-wide state changed here is the system
 * time zone, which is put back at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "Source/backend/KVJSON.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/TimeZone.h"

using foundation::Json;

namespace {

// The value of "big" is 2^53 + 1, which a double cannot hold: a read that passed through double
// would give 9007199254740992 and fail the checks on its last digit.
const Json kAnswer = Json::parse(R"({
  "text": "hello", "empty": "", "space": " ", "int": 42, "negative": -7, "real": 12.5,
  "three_nine": 3.9, "yes": true, "no": false, "null": null, "array": [1, 2],
  "object": {"a": 1}, "numeric_text": "12.5", "letters": "abc", "seven": "7 dwarfs",
  "true_text": "true", "YES_text": "YES", "false_text": "false", "zero_text": "0",
  "padded": "  -3.5e2x", "big": 9007199254740993,
  "z": "2024-02-29T13:45:30Z", "ms": "2024-02-29T13:45:30.250Z", "day": "2024-02-29",
  "record": "2024-02-29T13:45:30.250+01:00", "record_z": "2024-02-29T13:45:30Z"
})");

// 2024-02-29 13:45:30 UTC in seconds since 2001-01-01.
const double kMoment = 1709214330.0 - foundation::kReferenceDateOffset;

// Numbers come back as decimal text and booleans as "1" or "0". Null, arrays, objects and absent
// keys give the default, but an empty text is a value of its own and comes back as "" instead of
// "default".
TEST(KVJSONTest, StringReadsConvertNumbersAndDefaultOtherwise) {
  struct Case { const char* key; std::optional<std::string> expected; };
  const Case cases[] = {
      {"text", "hello"}, {"int", "42"}, {"negative", "-7"}, {"real", "12.5"}, {"yes", "1"},
      {"no", "0"}, {"big", "9007199254740993"}, {"null", "default"}, {"array", "default"},
      {"object", "default"}, {"missing", "default"}, {"empty", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KVJSON::stringForKey(kAnswer, c.key, std::string("default")), c.expected) << c.key;
  }
  // Without a default argument, a missing key gives an empty optional, so callers can tell absence
  // from an empty text.
  EXPECT_EQ(KVJSON::stringForKey(kAnswer, "missing"), std::nullopt);
  // Reads on something that is not an object never throw.
  EXPECT_EQ(KVJSON::stringForKey(Json::array({1}), "text"), std::nullopt);
  // A null Json is treated like any other non-object: the default is handed back.
  EXPECT_EQ(KVJSON::stringForKey(Json(), "text", std::string("d")), "d");
}

TEST(KVJSONTest, NumberReadsKeepNumbersAndParseTexts) {
  // The default of -1 stands under none of the keys read here, so a result of -1 proves that the
  // default was used.
  auto number = [](const char* key) { return KVJSON::numberForKey(kAnswer, key, store::Value(-1)); };
  // The kind is checked apart from the value, so turning 42 into a real on the way would be
  // noticed.
  EXPECT_EQ(number("int")->kind(), store::Value::Kind::Integer);
  EXPECT_EQ(number("int")->integerValue(), 42);
  EXPECT_EQ(number("real")->doubleValue(), 12.5);
  EXPECT_TRUE(number("yes")->isBoolean());
  EXPECT_EQ(number("numeric_text")->doubleValue(), 12.5);
  // A text without digits still counts as a number read, with the result 0; the default is kept
  // for null, containers and missing keys.
  EXPECT_EQ(number("letters")->doubleValue(), 0.0);  // not the default
  EXPECT_EQ(number("null")->integerValue(), -1);
  EXPECT_EQ(number("array")->integerValue(), -1);
  EXPECT_FALSE(KVJSON::numberForKey(kAnswer, "missing"));
}

// Numeric reads of a text take its leading number and ignore the rest: "7 dwarfs" gives 7. For "
// -3.5e2x" the integer reads stop at the point and give -3, while the double read also takes the
// exponent and gives -350. Boolean reads follow their own rule, so "true" is true as a boolean but
// 0 as a number.
TEST(KVJSONTest, ScalarReadsFollowTheValueReadRules) {
  struct Case { const char* key; bool b; int i; long long ll; double d; };
  const Case cases[] = {
      {"int", true, 42, 42, 42.0},          {"three_nine", true, 3, 3, 3.9},
      {"yes", true, 1, 1, 1.0},             {"no", false, 0, 0, 0.0},
      {"true_text", true, 0, 0, 0.0},       {"YES_text", true, 0, 0, 0.0},
      {"false_text", false, 0, 0, 0.0},     {"zero_text", false, 0, 0, 0.0},
      {"seven", true, 7, 7, 7.0},           {"padded", true, -3, -3, -350.0},
      {"numeric_text", true, 12, 12, 12.5}, {"null", true, 99, 99, 99.0},
      {"array", true, 99, 99, 99.0},        {"missing", true, 99, 99, 99.0},
  };
  for (const auto& c : cases) {
    // With true as the default, the rows that expect false prove a real read; a row that expects
    // true could not be told from the default by this line alone.
    EXPECT_EQ(KVJSON::boolForKey(kAnswer, c.key, true), c.b) << c.key;
    EXPECT_EQ(KVJSON::integerForKey(kAnswer, c.key, 99), c.i) << c.key;
    EXPECT_EQ(KVJSON::longLongForKey(kAnswer, c.key, 99), c.ll) << c.key;
    EXPECT_DOUBLE_EQ(KVJSON::doubleForKey(kAnswer, c.key, 99.0), c.d) << c.key;
    // The expected double is narrowed first because 3.9 has no exact binary form, and its float
    // and double approximations differ.
    EXPECT_FLOAT_EQ(KVJSON::floatForKey(kAnswer, c.key, 99.0f), static_cast<float>(c.d)) << c.key;
  }
  EXPECT_EQ(KVJSON::longLongForKey(kAnswer, "big", 0), 9007199254740993LL);
}

TEST(KVJSONTest, ContainerReadsOnlyAcceptTheirKind) {
  EXPECT_EQ(KVJSON::arrayForKey(kAnswer, "array"), Json::array({1, 2}));
  // An object does not pass for an array, so the empty array seen here is the default.
  EXPECT_EQ(KVJSON::arrayForKey(kAnswer, "object", Json::array()), Json::array());
  EXPECT_EQ(KVJSON::dictionaryForKey(kAnswer, "object"), Json({{"a", 1}}));
  EXPECT_FALSE(KVJSON::dictionaryForKey(kAnswer, "array"));
  // A text is returned as its own bytes, without JSON quotes, whereas an object is written out as
  // compact JSON.
  EXPECT_EQ(KVJSON::dataForKey(kAnswer, "text"), "hello");
  EXPECT_EQ(KVJSON::dataForKey(kAnswer, "object"), R"({"a":1})");
  EXPECT_EQ(KVJSON::dataForKey(kAnswer, "missing", std::string("d")), "d");
}

// The format passed in has to match the whole text. The moment with ".250" is refused under the
// form without a fraction, and the one without a fraction is refused under the milliseconds form.
TEST(KVJSONTest, DatesParseWholeTextsInTheirWireForm) {
  const auto utc = foundation::TimeZone::utc();
  auto z = KVJSON::utcDateForKey(kAnswer, "z", KVJSON::kDateFormatZ);
  ASSERT_TRUE(z);
  EXPECT_DOUBLE_EQ(z->timeIntervalSinceReferenceDate(), kMoment);
  auto ms = KVJSON::utcDateForKey(kAnswer, "ms", KVJSON::kDateFormatMilliseconds);
  ASSERT_TRUE(ms);
  EXPECT_NEAR(ms->timeIntervalSinceReferenceDate(), kMoment + 0.25, 1e-6);
  // The wrong form, a date-only text, a number or null give the default.
  const foundation::Date fallback(5.0);
  EXPECT_EQ(KVJSON::utcDateForKey(kAnswer, "ms", KVJSON::kDateFormatZ, fallback), fallback);
  EXPECT_EQ(KVJSON::utcDateForKey(kAnswer, "z", KVJSON::kDateFormatMilliseconds), std::nullopt);
  EXPECT_EQ(KVJSON::utcDateForKey(kAnswer, "day", KVJSON::kDateFormatZ, fallback), fallback);
  EXPECT_EQ(KVJSON::utcDateForKey(kAnswer, "int", KVJSON::kDateFormatZ), std::nullopt);
  EXPECT_EQ(KVJSON::utcDateForKey(kAnswer, "null", KVJSON::kDateFormatZ), std::nullopt);
  // A local calendar day is midnight in the system zone.
  foundation::TimeZone::setSystem("America/Los_Angeles");
  auto day = KVJSON::localDateForKey(kAnswer, "day", KVJSON::kDateFormatDay);
  // The system zone is shared by the whole process. It is restored before the assertion below,
  // because a failing ASSERT leaves the test at once and would pass the changed zone on to later
  // tests.
  foundation::TimeZone::setSystem(std::nullopt);
  ASSERT_TRUE(day);
  // Los Angeles is eight hours behind UTC on 29 February, so its midnight falls at 08:00 UTC,
  // 28800 seconds after the UTC midnight 1709164800.
  EXPECT_DOUBLE_EQ(day->timeIntervalSince1970(), 1709164800.0 + 8 * 3600.0);
  // The same text with an explicit UTC zone gives the UTC midnight. Adding 13:45:30, which is
  // 49530 seconds, leads to the 1709214330 used in kMoment.
  EXPECT_EQ(KVJSON::dateForKey(kAnswer, "day", KVJSON::kDateFormatDay, utc)->timeIntervalSince1970(),
            1709164800.0);
}

TEST(KVJSONTest, RecordDatesDropFractionsAndReadUtc) {
  // Both the ".250" and the "+01:00" are disregarded: the clock time 13:45:30 is taken as UTC.
  // Honouring the offset would give a moment 3600 seconds earlier.
  EXPECT_DOUBLE_EQ(KVJSON::recordDateForKey(kAnswer, "record"), kMoment);
  // A missing key gives 0.0, the 2001 reference date itself, while a value that is present but
  // unreadable gives the 1970 moment. Callers that test for 0 therefore catch the first case but
  // not the second.
  EXPECT_DOUBLE_EQ(KVJSON::recordDateForKey(kAnswer, "missing"), 0.0);
  EXPECT_DOUBLE_EQ(KVJSON::recordDateForKey(kAnswer, "int"), -foundation::kReferenceDateOffset);
  // A text of another form (a "Z" without fraction) counts as the 1970 moment.
  EXPECT_DOUBLE_EQ(KVJSON::recordDateForKey(kAnswer, "record_z"), -foundation::kReferenceDateOffset);
}

TEST(KVJSONTest, CleanUpsDropNullAndEmptyTextAndEscapeOnce) {
  // Just null and "" count as empty. Zero, false and a single space are kept, so a falsy value is
  // not lost.
  const Json cleaned = KVJSON::dictionaryRemovingEmptyEntries(
      Json{{"null", nullptr}, {"empty", ""}, {"zero", 0}, {"false", false}, {"space", " "}});
  EXPECT_EQ(cleaned, (Json{{"zero", 0}, {"false", false}, {"space", " "}}));
  // Input that is not an object becomes an empty object instead of being passed through.
  EXPECT_EQ(KVJSON::dictionaryRemovingEmptyEntries(Json::array()), Json::object());

  // The same text stands under two keys to show that each is escaped exactly once; a second pass
  // would turn "%20" into "%2520". Numbers pass unchanged and the empty text is dropped.
  const Json safe = KVJSON::urlSafeDictionary(
      Json{{"a", "x y&z"}, {"b", "x y&z"}, {"n", 5}, {"gone", ""}});
  EXPECT_EQ(safe, (Json{{"a", "x%20y%26z"}, {"b", "x%20y%26z"}, {"n", 5}}));

  // NullIfNil turns an empty optional into a null value, so a dictionary can be written as one
  // literal with optional parts. The clean-up then removes the nulls: "identifier" goes this way,
  // "empty" goes for its empty text, and the count of 0 stays.
  store::Dictionary built{{"identifier", NullIfNil(KVJSON::stringForKey(kAnswer, "missing"))},
                          {"title", NullIfNil(KVJSON::stringForKey(kAnswer, "text"))},
                          {"empty", NullIfNil(KVJSON::stringForKey(kAnswer, "empty"))},
                          {"count", NullIfNil(std::optional<long long>(0))},
                          {"when", NullIfNil(KVJSON::utcDateForKey(kAnswer, "z", KVJSON::kDateFormatZ))}};
  const store::Dictionary stored = KVJSON::dictionaryRemovingEmptyEntries(built);
  EXPECT_EQ(stored.count("identifier"), 0u);
  EXPECT_EQ(stored.count("empty"), 0u);
  EXPECT_EQ(stored.at("title"), store::Value("hello"));
  EXPECT_EQ(stored.at("count"), store::Value(0));
  EXPECT_TRUE(stored.at("when").isDate());
}

TEST(KVJSONTest, StoreValuesKeepKindsDeeply) {
  const store::Value value = KVJSON::storeValue(Json::parse(R"({"a":[1,"x",true,null,2.5]})"));
  const store::Array& array = *value.find("a")->asArray();
  // Asserted, not just expected, because the lines below index up to element 4.
  ASSERT_EQ(array.size(), 5u);
  EXPECT_EQ(array[0].kind(), store::Value::Kind::Integer);
  EXPECT_EQ(array[1], store::Value("x"));
  EXPECT_TRUE(array[2].isBoolean());
  EXPECT_TRUE(array[3].isNull());
  EXPECT_EQ(array[4].kind(), store::Value::Kind::Real);
  // The string reads also accept store dictionaries and follow the same conversions as for JSON,
  // with true read as "1".
  store::Dictionary d{{"n", 42}, {"b", true}, {"r", 0.5}, {"t", "x"}};
  EXPECT_EQ(KVJSON::stringForKey(d, "n"), "42");
  EXPECT_EQ(KVJSON::stringForKey(d, "b"), "1");
  EXPECT_EQ(KVJSON::stringForKey(d, "r"), "0.5");
  EXPECT_EQ(KVJSON::stringForKey(d, "missing"), std::nullopt);
}

}  // namespace

namespace {

// The expected value is computed by the formatter for every text and both formats, so the read has
// to agree with it on refusals as well as on dates. The texts sit at the edges: leap days,
// overflowing fields, fractions of the wrong length and the calendar change of 1582. For instance,
// 1500-02-29 is a day in the Julian calendar but not in the Gregorian one.
TEST(KVJSONTest, WireDatesReadTheSameAsTheFormatter) {
  const char* texts[] = {
      "2024-02-29T13:45:30Z", "2023-02-29T13:45:30Z", "2024-02-30T00:00:00Z", "2024-12-31T23:59:59Z",
      "2000-01-01T00:00:00Z", "1970-01-01T00:00:00Z", "1899-12-31T23:59:59Z", "2024-13-01T00:00:00Z",
      "2024-04-31T10:00:00Z", "2024-01-01T24:00:00Z", "2024-01-01T23:60:00Z", "2024-01-01T23:59:60Z",
      "2024-1-01T00:00:00Z",  "2024-01-01 00:00:00Z", "2024-01-01T00:00:00",  "2024-01-01T00:00:00Zx",
      "２０２４-01-01T00:00:00Z", "2024-01-01T00:00:00.123Z", "2024-12-31T23:59:59.999Z",
      "2024-01-01T00:00:00.12Z", "2024-01-01T00:00:00.1234Z", "2100-02-29T00:00:00.000Z",
      "2000-02-29T00:00:00.000Z", "", "garbage", "1500-02-29T12:00:00Z", "1582-10-04T23:59:59Z",
      "1582-10-10T00:00:00Z", "1582-10-15T00:00:00.500Z", "0001-01-01T00:00:00.000Z", "1000-03-01T00:00:00Z",
      "2024-01-01T00:00:00.Z", "2024-01-01T00:00:00.12a4Z",
  };
  // Never handed to ICU: what ICU's lenient corners read besides the wire form is no wire date.
  const std::set<std::string> refused = {"2024-1-01T00:00:00Z", "２０２４-01-01T00:00:00Z", "1582-10-10T00:00:00Z"};
  for (const char* format : {KVJSON::kDateFormatZ, KVJSON::kDateFormatMilliseconds}) {
    const auto formatter = foundation::DateFormatter::posixUtc(format);
    for (const char* text : texts) {
      const Json answer{{"d", text}};
      // For the texts in the refused set the expectation is no date, whatever the formatter
      // answers.
      const auto expected = refused.count(text) ? std::nullopt : formatter.date(text);
      EXPECT_EQ(KVJSON::utcDateForKey(answer, "d", format), expected) << format << " " << text;
    }
  }
}

}  // namespace

namespace {

// A fraction of any length keeps its milliseconds; a long one once made ICU's parser divide by
// zero and end the process.
TEST(KVJSONTest, MillisecondDatesTakeFractionsOfAnyLength) {
  const double base = 1451988000.0 - foundation::kReferenceDateOffset;  // 2016-01-05 10:00:00 UTC
  for (std::size_t digits = 0; digits <= 64; ++digits) {
    // With zero digits the point is left out too, giving "10:00:00Z", which the milliseconds form
    // refuses.
    const std::string text = "2016-01-05T10:00:00" + (digits ? "." + std::string(digits, '6') : std::string()) + "Z";
    const Json answer{{"d", text}};
    const auto date = KVJSON::utcDateForKey(answer, "d", KVJSON::kDateFormatMilliseconds);
    if (digits == 0) {
      EXPECT_FALSE(date) << text;
      continue;
    }
    // Digits after the third are cut off, not rounded: ".6" is 600 ms, ".66" is 660 and ".6666"
    // stays 666, where rounding would give 667.
    const double millis = digits == 1 ? 600 : digits == 2 ? 660 : 666;
    ASSERT_TRUE(date) << digits;
    EXPECT_NEAR(date->timeIntervalSinceReferenceDate(), base + millis / 1000.0, 1e-6) << digits;
    // The same text in the local zone goes through the formatter, which refuses what it cannot read.
    (void)KVJSON::localDateForKey(answer, "d", KVJSON::kDateFormatMilliseconds);
  }
  // The formatter itself refuses fractions this long, although the read above accepts the same
  // forty sixes.
  const auto formatter = foundation::DateFormatter::posixUtc(KVJSON::kDateFormatMilliseconds);
  EXPECT_FALSE(formatter.date("2016-01-05T10:00:00." + std::string(40, '6') + "Z"));
  EXPECT_FALSE(formatter.date("2016-01-05T10:00:00." + std::string(35, '0') + "Z"));
}

}  // namespace
