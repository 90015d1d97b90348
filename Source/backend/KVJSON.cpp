/*
 * Reads typed values out of parsed JSON and store dictionaries, giving the caller's default for
 * what is absent or of an unsuitable type, and copies JSON into store values. Keyed JSON reads go
 * through valueFor; the numeric ones then share a few converters that let numbers, booleans and
 * texts stand in for one another. The two UTC wire date forms are parsed by hand, while other
 * formats and zones go to a formatter cached per thread. Dates are counted in seconds from the
 * foundation reference date, so both hand-written parsers first compute seconds from 1970 and then
 * subtract the offset.
 */
#include "Source/backend/KVJSON.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/Text.h"

namespace {

using Json = foundation::Json;

// The pointer leads into the dictionary and is good only while that lives unchanged. Null means no
// object or no such key; a key holding JSON null gives a pointer to that null, which the typed
// reads then turn down.
const Json* valueFor(const Json& dictionary, std::string_view key) {
  if (!dictionary.is_object()) return nullptr;
  auto it = dictionary.find(key);
  return it == dictionary.end() ? nullptr : &*it;
}

// Numbers (booleans included) and texts answer the numeric value reads.
bool answersValueReads(const Json& value) { return value.is_number() || value.is_boolean() || value.is_string(); }

double doubleOf(const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  // Unsigned is tested before integer because is_number_integer() is true for unsigned numbers
  // too. The other way round, values above the signed maximum would come out negative.
  if (value.is_number_unsigned()) return static_cast<double>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<double>(value.get<std::int64_t>());
  if (value.is_number_float()) return value.get<double>();
  if (value.is_string()) return foundation::Text::doubleValue(value.get_ref<const std::string&>());
  return 0.0;
}

// Converting a double outside the target's range is undefined in C++, so the limits are tested
// first. The upper bound is 2^63, the first double that no longer fits, hence ">=".
long long clampToLongLong(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9.2233720368547758e18) return std::numeric_limits<long long>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<long long>::min();
  return static_cast<long long>(d);
}

long long longLongOf(const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    // 18446744073709551615 becomes 9223372036854775807 instead of wrapping round to -1.
    return u > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())
               ? std::numeric_limits<long long>::max()
               : static_cast<long long>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) return clampToLongLong(value.get<double>());
  if (value.is_string()) return foundation::Text::longLongValue(value.get_ref<const std::string&>());
  return 0;
}

// Goes through the 64-bit value and then clamps: 3000000000 becomes 2147483647. Fractions are cut
// towards zero, so 2.9 gives 2. Texts are left to Text::intValue.
int intOf(const Json& value) {
  if (value.is_string()) return foundation::Text::intValue(value.get_ref<const std::string&>());
  const long long v = longLongOf(value);
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

bool boolOf(const Json& value) {
  if (value.is_string()) return foundation::Text::boolValue(value.get_ref<const std::string&>());
  if (value.is_boolean()) return value.get<bool>();
  // Any number other than zero is true. Asking the double rather than the integer keeps 0.5 true,
  // which would otherwise be cut to 0.
  return doubleOf(value) != 0.0;
}

std::string shortestDecimal(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  char buffer[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // whatever the locale: 0.1 gives "0.1" and 3.0 gives "3". It adds no terminating zero, so the
  // string is built from the two ends.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, d);
  if (error != std::errc()) return std::to_string(d);
  return std::string(buffer, end);
}

// One formatter per thread and per format and zone: making an ICU formatter for every read
// would dominate the mapping of large answers.
const foundation::DateFormatter& wireFormatter(const std::string& format,
                                               const foundation::TimeZone& zone) {
  // Being per thread, the cache needs no lock. Map entries do not move when others are added, so
  // the returned reference stays good for the thread's life.
  thread_local std::map<std::pair<std::string, std::string>, foundation::DateFormatter> cache;
  auto key = std::make_pair(format, zone.identifier());
  auto it = cache.find(key);
  if (it == cache.end()) {
    it = cache.emplace(key, foundation::DateFormatter(format, foundation::Locale::posix(), zone))
             .first;
  }
  return it->second;
}

// The wire forms are ASCII in UTC. They are read here and never by ICU: ICU formatters are slow
// enough to dominate the mapping of large answers, and a long fraction makes ICU's parser divide
// by zero.
std::optional<double> parseWireDateFast(std::string_view text, bool milliseconds);

// Only null and the empty text are empty; false, 0 and empty arrays or objects are values.
bool isEmptyEntry(const Json& value) {
  return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as months of the year before, so the leap day falls at the end of
  // the counted year.
  y -= m <= 2;
  // Rounds down for negative years too, where plain division would round towards zero: January of
  // year 0 has become year -1 and belongs to era -1.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from 1 March. For months after February the -3 wraps in unsigned
  // arithmetic and wraps back in the sum, so March gives 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days lie between 1 March of year 0 and
  // 1970-01-01. For that date itself, era 4 and day 135080 of the era give 584388 + 135080 -
  // 719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Days from 1970-01-01 to the given date of the Julian calendar.
long long daysFromJulian(long long y, int m, int d) {
  const long long a = (14 - m) / 12;
  const long long yy = y + 4800 - a;
  const long long mm = m + 12 * a - 3;
  // The year again starts in March, but each fourth year is a leap year with no exception for
  // centuries. 4 October 1582 gives Julian day 2299160, which is -141428 from 1970; daysFromCivil
  // gives -141427 for 15 October, so the two calendars join without a gap.
  const long long julianDay = d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - 32083;
  return julianDay - 2440588;
}

// Reads exactly count digits, with no sign or blank allowed. The position moves only on success,
// but out may hold a partial number after a failure. Callers ask for at most four digits, so the
// int cannot overflow.
bool readDigits(std::string_view text, std::size_t& pos, std::size_t count, int& out) {
  if (pos + count > text.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  pos += count;
  return true;
}

// Reads "yyyy-MM-ddTHH:mm:ss" as UTC. Whatever follows the first '.' is dropped unread; without a
// '.', nothing may follow the seconds, not even a 'Z'.
std::optional<double> parseRecordDate(std::string_view text) {
  const auto dot = text.find('.');
  if (dot != std::string_view::npos) text = text.substr(0, dot);
  std::size_t pos = 0;
  int year, month, day, hour, minute, second;
  auto expect = [&](char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
  };
  if (!readDigits(text, pos, 4, year) || !expect('-') || !readDigits(text, pos, 2, month) ||
      !expect('-') || !readDigits(text, pos, 2, day) || !expect('T') ||
      !readDigits(text, pos, 2, hour) || !expect(':') || !readDigits(text, pos, 2, minute) ||
      !expect(':') || !readDigits(text, pos, 2, second) || pos != text.size()) {
    return std::nullopt;
  }
  // Looser than the wire parser: day 31 passes in every month and second 60 passes too. The
  // arithmetic carries the excess over, so 2023-02-31 counts as 3 March.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  const long long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const double unix = static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
  return unix - foundation::kReferenceDateOffset;
}

std::optional<double> parseWireDateFast(std::string_view text, bool milliseconds) {
  // "yyyy-MM-ddTHH:mm:ss" then, for the milliseconds form, '.' and one or more digits (the first
  // three are the milliseconds, the rest is below what a date keeps), then 'Z'.
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text.back() != 'Z') {
    return std::nullopt;
  }
  std::size_t pos = 0;
  int year, month, day, hour, minute, second, millis = 0;
  // The separators have fixed places and were checked above, so each field is read at its own
  // offset and pos carries nothing from one to the next.
  auto field = [&](std::size_t at, std::size_t count, int& out) {
    pos = at;
    return readDigits(text, pos, count, out);
  };
  if (!field(0, 4, year) || !field(5, 2, month) || !field(8, 2, day) || !field(11, 2, hour) ||
      !field(14, 2, minute) || !field(17, 2, second)) {
    return std::nullopt;
  }
  if (milliseconds) {
    // What stands between the seconds and the 'Z', with its '.'. "2024-05-06T07:08:09.25Z" has 23
    // characters, so this is the 3 characters ".25".
    const std::string_view fraction = text.substr(19, text.size() - 20);
    if (fraction.size() < 2 || fraction[0] != '.') return std::nullopt;
    for (std::size_t i = 1; i < fraction.size(); ++i) {
      const char c = fraction[i];
      if (c < '0' || c > '9') return std::nullopt;
      // Later digits are still checked but not added, so ".1239" gives 123 and a long fraction
      // cannot overflow the int.
      if (i <= 3) millis = millis * 10 + (c - '0');
    }
    // Fills up to three digits. The size includes the '.', so ".25" is multiplied once to 250 and
    // ".5" twice to 500.
    for (std::size_t i = fraction.size(); i <= 3; ++i) millis *= 10;
  } else if (text.size() != 20) {
    return std::nullopt;
  }
  // The calendar ICU's Gregorian calendar is: Julian before 15 October 1582, which follows
  // 4 October.
  const int ymd = year * 10000 + month * 100 + day;
  // As year, month and day in one number, dates compare like integers. 1582-10-10 lies in the gap
  // between the calendars and is refused.
  const bool julian = ymd < 15821015;
  if (julian && ymd > 15821004) return std::nullopt;
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 1500 is a leap year under the Julian rule, while 1900 is none under the Gregorian one; 2000
  // is, being divisible by 400.
  const bool leap = julian ? year % 4 == 0 : (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month is tested before it serves as an index into the table. The short-circuit order
  // matters here, since two digits can give 0 or 99.
  if (year < 1 || month < 1 || month > 12 || day < 1 ||
      day > kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }
  const long long days = julian ? daysFromJulian(year, month, day)
                                : daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // The division by 1000.0 is done in floating point; with an integer divisor 250 milliseconds
  // would become 0.
  const double unix = static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second +
                      millis / 1000.0;
  return unix - foundation::kReferenceDateOffset;
}

}  // namespace

// Anything that is neither a number nor a boolean gives an empty text, so callers test the type
// first.
std::string KVJSON::stringValueOfNumber(const Json& number) {
  if (number.is_boolean()) return number.get<bool>() ? "1" : "0";
  if (number.is_number_unsigned()) return std::to_string(number.get<std::uint64_t>());
  if (number.is_number_integer()) return std::to_string(number.get<std::int64_t>());
  if (number.is_number_float()) return shortestDecimal(number.get<double>());
  return {};
}

std::string KVJSON::stringValueOfNumber(const store::Value& number) {
  switch (number.kind()) {
    case store::Value::Kind::Boolean: return number.boolValue() ? "1" : "0";
    case store::Value::Kind::Integer: return std::to_string(number.integerValue());
    case store::Value::Kind::Real: return shortestDecimal(number.doubleValue());
    default: return {};
  }
}

// Numbers and booleans are turned into text, so 12 gives "12" and true gives "1". An empty text is
// present and is returned as it is; null, arrays and objects give the default.
std::optional<std::string> KVJSON::stringForKey(const Json& dictionary, std::string_view key,
                                                std::optional<std::string> defaultValue) {
  const Json* value = valueFor(dictionary, key);
  if (!value) return defaultValue;
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number() || value->is_boolean()) return stringValueOfNumber(*value);
  return defaultValue;
}

std::optional<std::string> KVJSON::stringForKey(const store::Dictionary& dictionary,
                                                std::string_view key,
                                                std::optional<std::string> defaultValue) {
  auto it = dictionary.find(key);
  if (it == dictionary.end()) return defaultValue;
  if (const std::string* text = it->second.asString()) return *text;
  if (it->second.isNumber()) return stringValueOfNumber(it->second);
  return defaultValue;
}

std::optional<store::Value> KVJSON::numberForKey(const Json& dictionary, std::string_view key,
                                                 std::optional<store::Value> defaultValue) {
  const Json* value = valueFor(dictionary, key);
  if (!value) return defaultValue;
  if (value->is_boolean()) return store::Value(value->get<bool>());
  if (value->is_number_unsigned() || value->is_number_integer()) return store::Value(longLongOf(*value));
  if (value->is_number_float()) return store::Value(value->get<double>());
  // A text always becomes a double, so "12" gives 12.0 while the number 12 stays an integer. A
  // text that is no number goes the same way and does not give the default.
  if (value->is_string()) return store::Value(doubleOf(*value));
  return defaultValue;
}

bool KVJSON::boolForKey(const Json& dictionary, std::string_view key, bool defaultValue) {
  const Json* value = valueFor(dictionary, key);
  // The default stands in for a missing key, null, an array or an object. A present false or 0 is
  // never replaced by it.
  return value && answersValueReads(*value) ? boolOf(*value) : defaultValue;
}

int KVJSON::integerForKey(const Json& dictionary, std::string_view key, int defaultValue) {
  const Json* value = valueFor(dictionary, key);
  return value && answersValueReads(*value) ? intOf(*value) : defaultValue;
}

long long KVJSON::longLongForKey(const Json& dictionary, std::string_view key,
                                 long long defaultValue) {
  const Json* value = valueFor(dictionary, key);
  // Integers and texts do not pass through a double here, which keeps long identifiers exact:
  // 9007199254740993 would lose its last digit as a double.
  return value && answersValueReads(*value) ? longLongOf(*value) : defaultValue;
}

float KVJSON::floatForKey(const Json& dictionary, std::string_view key, float defaultValue) {
  const Json* value = valueFor(dictionary, key);
  if (!value || !answersValueReads(*value)) return defaultValue;
  // Texts are parsed straight to float, while numbers are narrowed from double, so 16777217
  // becomes 16777216.
  if (value->is_string()) return foundation::Text::floatValue(value->get_ref<const std::string&>());
  return static_cast<float>(doubleOf(*value));
}

double KVJSON::doubleForKey(const Json& dictionary, std::string_view key, double defaultValue) {
  const Json* value = valueFor(dictionary, key);
  return value && answersValueReads(*value) ? doubleOf(*value) : defaultValue;
}

// Answers any present value as bytes: a text unchanged, binary data byte by byte and everything
// else as compact JSON. A key holding null therefore does not give the default.
std::optional<std::string> KVJSON::dataForKey(const Json& dictionary, std::string_view key,
                                              std::optional<std::string> defaultValue) {
  const Json* value = valueFor(dictionary, key);
  if (!value) return defaultValue;
  if (value->is_string()) return value->get<std::string>();
  if (value->is_binary()) {
    const auto& bytes = value->get_binary();
    return std::string(bytes.begin(), bytes.end());
  }
  return foundation::compactJson(*value);
}

// Gives a copy that may outlive the dictionary; arrayOrEmptyForKey avoids the copy.
std::optional<Json> KVJSON::arrayForKey(const Json& dictionary, std::string_view key,
                                        std::optional<Json> defaultValue) {
  const Json* value = valueFor(dictionary, key);
  return value && value->is_array() ? std::optional<Json>(*value) : defaultValue;
}

std::optional<Json> KVJSON::dictionaryForKey(const Json& dictionary, std::string_view key,
                                             std::optional<Json> defaultValue) {
  const Json* value = valueFor(dictionary, key);
  return value && value->is_object() ? std::optional<Json>(*value) : defaultValue;
}

const Json& KVJSON::emptyArray() {
  // Built once on first use and kept to the end of the process, so references to it can be handed
  // out freely.
  static const Json empty = Json::array();
  return empty;
}

const Json& KVJSON::emptyDictionary() {
  static const Json empty = Json::object();
  return empty;
}

// The reference leads into the dictionary or to the shared empty array. Do not call this on a
// temporary and keep the result.
const Json& KVJSON::arrayOrEmptyForKey(const Json& dictionary, std::string_view key) {
  const Json* value = valueFor(dictionary, key);
  return value && value->is_array() ? *value : emptyArray();
}

const Json& KVJSON::dictionaryOrEmptyForKey(const Json& dictionary, std::string_view key) {
  const Json* value = valueFor(dictionary, key);
  return value && value->is_object() ? *value : emptyDictionary();
}

std::optional<foundation::Date> KVJSON::dateForKey(const Json& dictionary, std::string_view key,
                                                   const std::string& format,
                                                   const foundation::TimeZone& zone,
                                                   std::optional<foundation::Date> defaultValue) {
  const Json* value = valueFor(dictionary, key);
  if (!value || !value->is_string()) return defaultValue;
  const std::string& text = value->get_ref<const std::string&>();
  // The zone is matched by its identifier, so another name for the same zone takes the formatter's
  // path. A text refused here gives the default and is not tried again by ICU.
  if (zone.identifier() == "UTC" && (format == kDateFormatZ || format == kDateFormatMilliseconds)) {
    // The wire forms are read here only: what this refuses is no date of that form.
    auto seconds = parseWireDateFast(text, format == kDateFormatMilliseconds);
    return seconds ? std::optional<foundation::Date>(foundation::Date(*seconds)) : defaultValue;
  }
  auto date = wireFormatter(format, zone).date(text);
  return date ? date : defaultValue;
}

std::optional<foundation::Date> KVJSON::localDateForKey(const Json& dictionary,
                                                        std::string_view key,
                                                        const std::string& format,
                                                        std::optional<foundation::Date> defaultValue) {
  // The same text can give different moments on devices in different zones, so this suits only
  // texts that carry local time.
  return dateForKey(dictionary, key, format, foundation::TimeZone::system(), defaultValue);
}

std::optional<foundation::Date> KVJSON::utcDateForKey(const Json& dictionary, std::string_view key,
                                                      const std::string& format,
                                                      std::optional<foundation::Date> defaultValue) {
  return dateForKey(dictionary, key, format, foundation::TimeZone::utc(), defaultValue);
}

// Has no default but two fixed fallbacks. A missing key gives 0.0, the reference date itself; a
// present value that cannot be read, null included, gives the value below.
double KVJSON::recordDateForKey(const Json& dictionary, std::string_view key) {
  const Json* value = valueFor(dictionary, key);
  if (!value) return 0.0;
  if (value->is_string()) {
    if (auto seconds = parseRecordDate(value->get_ref<const std::string&>())) return *seconds;
  }
  // Seconds 0 of 1970 expressed from the reference date, the same number parseRecordDate gives for
  // "1970-01-01T00:00:00".
  return -foundation::kReferenceDateOffset;
}

// Works on the top level only: nulls inside nested objects or arrays stay. Anything but an object
// gives an empty object.
Json KVJSON::dictionaryRemovingEmptyEntries(const Json& dictionary) {
  Json result = Json::object();
  if (!dictionary.is_object()) return result;
  for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
    if (!isEmptyEntry(it.value())) result[it.key()] = it.value();
  }
  return result;
}

store::Dictionary KVJSON::dictionaryRemovingEmptyEntries(const store::Dictionary& dictionary) {
  store::Dictionary result;
  for (const auto& [key, value] : dictionary) {
    if (value.isNull()) continue;
    if (const std::string* text = value.asString(); text && text->empty()) continue;
    // The end is only a hint for where to insert; a wrong one would cost time, not correctness.
    result.emplace_hint(result.end(), key, value);
  }
  return result;
}

// Chosen for temporaries and moved arguments: removes the entries in place and hands the same
// dictionary on, so the kept values are not copied.
store::Dictionary KVJSON::dictionaryRemovingEmptyEntries(store::Dictionary&& dictionary) {
  std::erase_if(dictionary, [](const auto& entry) {
    if (entry.second.isNull()) return true;
    const std::string* text = entry.second.asString();
    return text && text->empty();
  });
  return std::move(dictionary);
}

// Encodes only the texts of the top level; numbers, booleans and nested values pass unchanged.
// Apply it once, since a second pass would encode the percent signs of the first.
Json KVJSON::urlSafeDictionary(const Json& dictionary) {
  Json result = dictionaryRemovingEmptyEntries(dictionary);
  for (auto it = result.begin(); it != result.end(); ++it) {
    if (it.value().is_string()) {
      it.value() = foundation::PercentEncoding::encodeComponent(it.value().get_ref<const std::string&>());
    }
  }
  return result;
}

// Copies a whole JSON tree by calling itself for each element, as deep as the value is nested.
// Unsigned numbers above the signed maximum are clamped by longLongOf, and null or binary values
// become a null value.
store::Value KVJSON::storeValue(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean: return store::Value(value.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return store::Value(longLongOf(value));
    case Json::value_t::number_float: return store::Value(value.get<double>());
    case Json::value_t::string: return store::Value(value.get<std::string>());
    case Json::value_t::array: {
      store::Array array;
      array.reserve(value.size());
      // Null elements are kept as null values, so positions in the array stay the same.
      for (const auto& element : value) array.push_back(storeValue(element));
      return store::Value(std::move(array));
    }
    case Json::value_t::object: {
      store::Dictionary dictionary;
      for (auto it = value.begin(); it != value.end(); ++it) {
        dictionary.emplace(it.key(), storeValue(it.value()));
      }
      return store::Value(std::move(dictionary));
    }
    default: return store::Value();
  }
}
