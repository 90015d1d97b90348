/*
 * Formats and parses dates through an ICU SimpleDateFormat that is built on first use and kept
 * until a setting changes. The setters store their values in Impl and drop the cached format;
 * string() and date() call rebuild() first, which makes it again from pattern, locale and zone.
 * While styles are in force the pattern is itself derived from the locale each time dateFormat()
 * is asked. Parsing adds checks of its own around ICU's, comparing the text with what the parsed
 * date formats to.
 */
#include "platform/foundation/DateFormatter.h"

#include <memory>

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>

#include "platform/foundation/detail/Icu.h"

namespace foundation {

struct DateFormatter::Impl {
  std::string pattern;
  Style dateStyle = Style::None;
  Style timeStyle = Style::None;
  // While this is set, pattern only holds the last result derived from the styles, and
  // dateFormat() overwrites it.
  bool usesStyles = false;
  Locale locale = Locale::current();
  TimeZone zone = TimeZone::system();
  // Built lazily from the settings above.
  mutable std::unique_ptr<icu::SimpleDateFormat> format;
};

namespace {

icu::DateFormat::EStyle icuStyle(DateFormatter::Style style) {
  switch (style) {
    case DateFormatter::Style::None: return icu::DateFormat::kNone;
    case DateFormatter::Style::Short: return icu::DateFormat::kShort;
    case DateFormatter::Style::Medium: return icu::DateFormat::kMedium;
    case DateFormatter::Style::Long: return icu::DateFormat::kLong;
    case DateFormatter::Style::Full: return icu::DateFormat::kFull;
  }
  return icu::DateFormat::kNone;
}

// The locale without a calendar keyword: formats are always Gregorian.
icu::Locale gregorianLocale(const Locale& locale) {
  icu::Locale l = detail::toIcu(locale);
  UErrorCode status = U_ZERO_ERROR;
  l.setKeywordValue("calendar", "gregorian", status);
  return l;
}

// Lets ICU build the format for the two styles and takes over its pattern. The result is empty
// when both styles are None, or when ICU gives no format or one that is not a SimpleDateFormat.
std::string patternForStyles(DateFormatter::Style date, DateFormatter::Style time, const Locale& locale) {
  if (date == DateFormatter::Style::None && time == DateFormatter::Style::None) return {};
  std::unique_ptr<icu::DateFormat> f(
      icu::DateFormat::createDateTimeInstance(icuStyle(date), icuStyle(time), gregorianLocale(locale)));
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(f.get());
  if (!simple) return {};
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  return detail::fromIcu(pattern);
}

// The shape of a date text: digit runs as 'd', letter runs as 'a', other characters kept with
// every space separator as ' '. ICU skips white space before numbers and accepts a cut-off
// closing literal even when not lenient; a strict parse must have the shape of its own output.
icu::UnicodeString shapeOf(const icu::UnicodeString& text) {
  // Example: "2024-03-05T09:05Z" becomes "d-d-dad:da".
  icu::UnicodeString shape;
  UChar32 last = 0;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const UChar32 c = text.char32At(i);
    UChar32 kind = c;
    if (u_isdigit(c)) {
      kind = 'd';
    } else if (u_isalpha(c)) {
      kind = 'a';
    } else if (u_charType(c) == U_SPACE_SEPARATOR || c == '\t') {
      kind = ' ';
    }
    // Only runs of digits and letters collapse. Spaces and punctuation are kept one by one, so a
    // doubled space changes the shape.
    if ((kind == 'd' || kind == 'a') && kind == last) continue;
    shape.append(kind);
    last = kind;
  }
  return shape;
}

// The literal text after the last field of a pattern ("'Z'" → "Z", " +0000" → " +0000").
icu::UnicodeString trailingLiteral(const icu::UnicodeString& pattern) {
  icu::UnicodeString literal;
  bool quoted = false;
  for (int32_t i = 0; i < pattern.length(); ++i) {
    const UChar c = pattern.charAt(i);
    if (c == '\'') {
      // A doubled quote stands for one apostrophe, inside or outside quoted text, and does not
      // switch the quoting.
      if (i + 1 < pattern.length() && pattern.charAt(i + 1) == '\'') {
        literal.append(c);
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (!quoted && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      // An unquoted letter is a field, so what was collected before it is not trailing. In
      // "HH:mm'Z'" the ":" is collected, dropped at the first "m", and "Z" remains.
      literal.remove();
    } else {
      literal.append(c);
    }
  }
  return literal;
}

// ICU's parser divides by a power of ten as wide as a fraction's digits, in 32 bits: from 35
// digits on the divisor is zero. No date text holds a run of digits nearly that long, nor is
// this long.
bool isParseable(const icu::UnicodeString& text) {
  constexpr int32_t kLongestText = 256;
  constexpr int kLongestDigitRun = 18;
  if (text.length() > kLongestText) return false;
  int run = 0;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    run = u_isdigit(text.char32At(i)) ? run + 1 : 0;
    if (run > kLongestDigitRun) return false;
  }
  return true;
}

// Returns an empty list when ICU cannot load the symbols, so callers must check the size before
// indexing by day or month.
std::vector<std::string> symbols(const Locale& locale, bool weekdays, icu::DateFormatSymbols::DtContextType context,
                                 icu::DateFormatSymbols::DtWidthType width) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols dfs(gregorianLocale(locale), status);
  std::vector<std::string> out;
  if (U_FAILURE(status)) return out;
  int32_t count = 0;
  const icu::UnicodeString* list =
      weekdays ? dfs.getWeekdays(count, context, width) : dfs.getMonths(count, context, width);
  // Weekday arrays start with an empty entry at index 0 (Sunday is 1).
  for (int32_t i = weekdays ? 1 : 0; i < count; ++i) out.push_back(detail::fromIcu(list[i]));
  return out;
}

}  // namespace

DateFormatter::DateFormatter() : impl_(std::make_unique<Impl>()) {}

DateFormatter::DateFormatter(std::string pattern, Locale locale, TimeZone zone) : impl_(std::make_unique<Impl>()) {
  impl_->pattern = std::move(pattern);
  impl_->locale = std::move(locale);
  impl_->zone = std::move(zone);
}

DateFormatter::~DateFormatter() = default;

// Copies the settings but not the built ICU format, so each copy makes its own on first use and no
// calendar state is shared.
DateFormatter::DateFormatter(const DateFormatter& other) : impl_(std::make_unique<Impl>()) {
  impl_->pattern = other.impl_->pattern;
  impl_->dateStyle = other.impl_->dateStyle;
  impl_->timeStyle = other.impl_->timeStyle;
  impl_->usesStyles = other.impl_->usesStyles;
  impl_->locale = other.impl_->locale;
  impl_->zone = other.impl_->zone;
}

DateFormatter& DateFormatter::operator=(const DateFormatter& other) {
  // The temporary is an rvalue, so this calls the move assignment below and does not recurse. If
  // copying throws, this formatter keeps its settings.
  if (this != &other) *this = DateFormatter(other);
  return *this;
}

// Moving takes the Impl away. The source may afterwards only be destroyed or assigned to, as the
// other methods dereference impl_.
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

DateFormatter DateFormatter::posixUtc(std::string pattern) {
  return DateFormatter(std::move(pattern), Locale::posix(), TimeZone::utc());
}

void DateFormatter::setDateFormat(std::string pattern) {
  impl_->pattern = std::move(pattern);
  impl_->usesStyles = false;
  // Both styles are cleared so that a later setDateStyle() starts without a time part left over
  // from before.
  impl_->dateStyle = impl_->timeStyle = Style::None;
  impl_->format.reset();
}

// Writes the derived pattern into Impl although the method is const. The returned reference points
// there too, so a later setter call can change the text behind it.
const std::string& DateFormatter::dateFormat() const {
  if (impl_->usesStyles) impl_->pattern = patternForStyles(impl_->dateStyle, impl_->timeStyle, impl_->locale);
  return impl_->pattern;
}

void DateFormatter::setDateStyle(Style style) {
  impl_->dateStyle = style;
  impl_->usesStyles = true;
  impl_->format.reset();
}

void DateFormatter::setTimeStyle(Style style) {
  impl_->timeStyle = style;
  impl_->usesStyles = true;
  impl_->format.reset();
}

// The pattern is worked out once, for the locale set at this moment, and then stored as a fixed
// pattern; set the locale first, since a later setLocale() does not choose again. "MMMdh:mma" is
// reduced to "MMMdhmma", and if the generator fails these letters serve as the pattern themselves.
void DateFormatter::setLocalizedDateFormatFromTemplate(const std::string& skeleton) {
  std::string letters;
  for (char c : skeleton) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters += c;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(gregorianLocale(impl_->locale), status));
  std::string pattern = letters;
  if (U_SUCCESS(status)) {
    const icu::UnicodeString best = generator->getBestPattern(detail::toIcu(letters), status);
    if (U_SUCCESS(status)) pattern = detail::fromIcu(best);
  }
  setDateFormat(pattern);
}

// With styles the next use derives a new pattern for this locale; a pattern set directly stays and
// only its names and digits follow the locale.
void DateFormatter::setLocale(Locale locale) {
  impl_->locale = std::move(locale);
  impl_->format.reset();
}

const Locale& DateFormatter::locale() const { return impl_->locale; }

void DateFormatter::setTimeZone(TimeZone zone) {
  impl_->zone = std::move(zone);
  impl_->format.reset();
}

const TimeZone& DateFormatter::timeZone() const { return impl_->zone; }

void DateFormatter::rebuild() const {
  if (impl_->format) return;
  const std::string pattern = dateFormat();
  const icu::Locale locale = gregorianLocale(impl_->locale);
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(detail::toIcu(pattern), locale, status);
  if (U_FAILURE(status)) {
    // A pattern ICU refuses formats as nothing and parses nothing.
    status = U_ZERO_ERROR;
    format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(), locale, status);
  }
  // The calendar takes ownership of the released zone, and the format in turn takes the calendar
  // in adoptCalendar().
  auto calendar = std::make_unique<icu::GregorianCalendar>(detail::createTimeZone(impl_->zone).release(), locale, status);
  calendar->setLenient(false);
  format->adoptCalendar(calendar.release());
  // Comes after adoptCalendar(), because leniency also lives in the calendar the format holds. A
  // strict calendar refuses 31 February where a lenient one would roll it into March.
  format->setLenient(false);
  status = U_ZERO_ERROR;
  // Each attribute switches off one more tolerance of ICU's parser. With the last one off, "MMMM"
  // takes "March" but not "Mar".
  format->setBooleanAttribute(UDAT_PARSE_ALLOW_WHITESPACE, false, status);
  format->setBooleanAttribute(UDAT_PARSE_ALLOW_NUMERIC, false, status);
  format->setBooleanAttribute(UDAT_PARSE_PARTIAL_LITERAL_MATCH, false, status);
  format->setBooleanAttribute(UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH, false, status);
  impl_->format = std::move(format);
}

std::string DateFormatter::string(Date date) const {
  rebuild();
  icu::UnicodeString out;
  impl_->format->format(detail::toUDate(date), out);
  return detail::fromIcu(out);
}

std::optional<Date> DateFormatter::date(const std::string& text) const {
  rebuild();
  // The byte length is limited before the conversion to UTF-16; isParseable() then applies its
  // tighter limit to the converted text.
  if (text.empty() || dateFormat().empty() || text.size() > 1024) return std::nullopt;
  const icu::UnicodeString input = detail::toIcu(text);
  if (!isParseable(input)) return std::nullopt;
  icu::ParsePosition position(0);
  const UDate when = impl_->format->parse(input, position);
  // The parser must have consumed the whole input. This also refuses every text when rebuild()
  // fell back to the empty pattern, since that consumes nothing.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  icu::UnicodeString formatted;
  impl_->format->format(when, formatted);
  // Formats the result again and compares shapes, which catches skipped white space. Digit counts
  // do not matter here: "2024-3-05" and "2024-03-05" have the same shape.
  if (shapeOf(formatted) != shapeOf(input)) return std::nullopt;
  // The shape cannot tell a shortened closing word from the whole one, as " Uh" and " Uhr" both
  // give " a", so the closing literal is compared as text, ignoring case.
  const icu::UnicodeString tail = trailingLiteral(detail::toIcu(dateFormat()));
  if (!tail.isEmpty() && (input.length() < tail.length() ||
                          icu::UnicodeString(input, input.length() - tail.length()).caseCompare(tail, 0) != 0)) {
    return std::nullopt;
  }
  return detail::fromUDate(when);
}

// FORMAT gives the forms used inside a date and STANDALONE those used on their own, such as a
// calendar heading. They differ in languages that inflect these names.
std::vector<std::string> DateFormatter::weekdaySymbols() const {
  return symbols(impl_->locale, true, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
}
std::vector<std::string> DateFormatter::shortWeekdaySymbols() const {
  return symbols(impl_->locale, true, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
}
std::vector<std::string> DateFormatter::standaloneWeekdaySymbols() const {
  return symbols(impl_->locale, true, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
}
std::vector<std::string> DateFormatter::shortStandaloneWeekdaySymbols() const {
  return symbols(impl_->locale, true, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::ABBREVIATED);
}
// Narrow names are not unique: English has "S" for both Sunday and Saturday, so they cannot serve
// as keys.
std::vector<std::string> DateFormatter::veryShortStandaloneWeekdaySymbols() const {
  return symbols(impl_->locale, true, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
}
std::vector<std::string> DateFormatter::monthSymbols() const {
  return symbols(impl_->locale, false, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
}
std::vector<std::string> DateFormatter::shortMonthSymbols() const {
  return symbols(impl_->locale, false, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
}
std::vector<std::string> DateFormatter::standaloneMonthSymbols() const {
  return symbols(impl_->locale, false, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
}

// Builds a new ICU format on each call, so a caller with many dates does better to keep a
// formatter. With both styles None the text is empty.
std::string DateFormatter::localizedString(Date date, Style dateStyle, Style timeStyle) {
  DateFormatter f;
  f.setDateStyle(dateStyle);
  f.setTimeStyle(timeStyle);
  return f.string(date);
}

}  // namespace foundation
