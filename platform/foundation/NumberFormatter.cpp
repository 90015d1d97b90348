/*
 * Formats and parses numbers through an ICU decimal format that is built on demand. The setters
 * only record an option and discard the built format; the next string() or number() call has
 * rebuild() make a new one from all recorded options. Since these const methods fill the cache,
 * even concurrent reads of one formatter conflict. parseWholeNumber() stands apart and uses
 * neither ICU nor a locale.
 */
#include "platform/foundation/NumberFormatter.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>

#include <unicode/decimfmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/numfmt.h>

#include "platform/foundation/detail/Icu.h"

namespace foundation {

// The recorded options plus the format built from them. An unset option leaves what the locale,
// style or pattern gives; a null format means that rebuild() has work to do.
struct NumberFormatter::Impl {
  Style style = Style::Decimal;
  Locale locale = Locale::current();
  std::optional<bool> grouping;
  std::optional<int> minFraction;
  std::optional<int> maxFraction;
  std::optional<int> minInteger;
  std::optional<std::string> pattern;
  std::optional<std::string> currencySymbol;
  std::optional<std::string> currencyCode;
  mutable std::unique_ptr<icu::DecimalFormat> format;
};

namespace {

std::unique_ptr<icu::DecimalFormat> makeDecimal(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> base(icu::NumberFormat::createInstance(locale, UNUM_DECIMAL, status));
  if (U_SUCCESS(status)) {
    // The factory returns the base class, so the type is checked before release() hands the object
    // to a pointer of the derived type.
    if (dynamic_cast<icu::DecimalFormat*>(base.get())) {
      return std::unique_ptr<icu::DecimalFormat>(static_cast<icu::DecimalFormat*>(base.release()));
    }
  }
  // ICU calls do nothing when handed a failed status, so it is cleared before the fallback is
  // built.
  status = U_ZERO_ERROR;
  return std::make_unique<icu::DecimalFormat>(icu::UnicodeString(u"#,##0.###"), status);
}

// Positive subpattern only: everything from an unquoted ";" on is dropped.
std::string positivePart(const std::string& pattern) {
  bool quoted = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A semicolon within quotes is literal: "0';'0;-0" gives "0';'0". A doubled quote flips the
    // flag twice and so leaves it unchanged.
    if (pattern[i] == '\'') quoted = !quoted;
    if (pattern[i] == ';' && !quoted) return pattern.substr(0, i);
  }
  return pattern;
}

}  // namespace

NumberFormatter::NumberFormatter() : impl_(std::make_unique<Impl>()) {}

NumberFormatter::NumberFormatter(Style style, Locale locale) : impl_(std::make_unique<Impl>()) {
  impl_->style = style;
  impl_->locale = std::move(locale);
}

NumberFormatter::~NumberFormatter() = default;

// Copies the options but not the built format, so the copy builds its own on first use. A new
// option must be added to this list, or copies lose it.
NumberFormatter::NumberFormatter(const NumberFormatter& other) : impl_(std::make_unique<Impl>()) {
  impl_->style = other.impl_->style;
  impl_->locale = other.impl_->locale;
  impl_->grouping = other.impl_->grouping;
  impl_->minFraction = other.impl_->minFraction;
  impl_->maxFraction = other.impl_->maxFraction;
  impl_->minInteger = other.impl_->minInteger;
  impl_->pattern = other.impl_->pattern;
  impl_->currencySymbol = other.impl_->currencySymbol;
  impl_->currencyCode = other.impl_->currencyCode;
}

NumberFormatter& NumberFormatter::operator=(const NumberFormatter& other) {
  // The copy is completed before it is moved in, so an exception while copying leaves this
  // formatter as it was.
  if (this != &other) *this = NumberFormatter(other);
  return *this;
}

// A moved-from formatter has no Impl: it may be destroyed or assigned to, but its setters,
// string() and number() would dereference null.
NumberFormatter::NumberFormatter(NumberFormatter&&) noexcept = default;
NumberFormatter& NumberFormatter::operator=(NumberFormatter&&) noexcept = default;

void NumberFormatter::setStyle(Style style) {
  impl_->style = style;
  impl_->format.reset();
}
void NumberFormatter::setLocale(Locale locale) {
  impl_->locale = std::move(locale);
  impl_->format.reset();
}
const Locale& NumberFormatter::locale() const { return impl_->locale; }
void NumberFormatter::setUsesGroupingSeparator(bool uses) {
  impl_->grouping = uses;
  impl_->format.reset();
}
void NumberFormatter::setMinimumFractionDigits(int digits) {
  impl_->minFraction = digits;
  impl_->format.reset();
}
void NumberFormatter::setMaximumFractionDigits(int digits) {
  impl_->maxFraction = digits;
  impl_->format.reset();
}
void NumberFormatter::setMinimumIntegerDigits(int digits) {
  impl_->minInteger = digits;
  impl_->format.reset();
}
void NumberFormatter::setPositiveFormat(const std::string& pattern) {
  impl_->pattern = positivePart(pattern);
  impl_->format.reset();
}
void NumberFormatter::setCurrencySymbol(const std::string& symbol) {
  impl_->currencySymbol = symbol;
  impl_->format.reset();
}
void NumberFormatter::setCurrencyCode(const std::string& isoCode) {
  impl_->currencyCode = isoCode;
  impl_->format.reset();
}

void NumberFormatter::rebuild() const {
  if (impl_->format) return;
  const icu::Locale locale = detail::toIcu(impl_->locale);
  auto format = makeDecimal(locale);
  UErrorCode status = U_ZERO_ERROR;
  if (impl_->currencyCode) {
    icu::UnicodeString code = detail::toIcu(*impl_->currencyCode);
    // A code that is not three UTF-16 units long is ignored. The status is cleared afterwards so
    // that a refused currency does not stop the pattern from being applied.
    if (code.length() == 3) format->setCurrency(code.getTerminatedBuffer(), status);
    status = U_ZERO_ERROR;
  }
  // A pattern takes precedence over the style: the settings of Style::None apply only without one.
  // A pattern that ICU rejects is replaced by a plain decimal one.
  if (impl_->pattern) {
    format->applyPattern(detail::toIcu(*impl_->pattern), status);
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      format->applyPattern(icu::UnicodeString(u"#,##0.###"), status);
    }
  } else if (impl_->style == Style::None) {
    format->setGroupingUsed(false);
    format->setMaximumFractionDigits(0);
  }
  if (impl_->currencySymbol) {
    // The getter gives read-only symbols, so a copy is changed and set back.
    icu::DecimalFormatSymbols symbols(*format->getDecimalFormatSymbols());
    symbols.setSymbol(icu::DecimalFormatSymbols::kCurrencySymbol, detail::toIcu(*impl_->currencySymbol));
    format->setDecimalFormatSymbols(symbols);
  }
  // Explicit options come last so that they override the pattern and style: Style::None with a
  // maximum of 2 fraction digits gives "1234.57" for 1234.567 in en_US.
  if (impl_->grouping) format->setGroupingUsed(*impl_->grouping);
  if (impl_->minFraction) format->setMinimumFractionDigits(*impl_->minFraction);
  if (impl_->maxFraction) format->setMaximumFractionDigits(*impl_->maxFraction);
  if (impl_->minInteger) format->setMinimumIntegerDigits(*impl_->minInteger);
  // Ties go to the even neighbour: without fraction digits, 2.5 gives "2" and 3.5 gives "4".
  format->setRoundingMode(icu::DecimalFormat::kRoundHalfEven);
  format->setLenient(false);
  impl_->format = std::move(format);
}

std::string NumberFormatter::string(double value) const {
  rebuild();
  icu::UnicodeString out;
  impl_->format->format(value, out);
  return detail::fromIcu(out);
}

std::string NumberFormatter::string(long long value) const {
  rebuild();
  icu::UnicodeString out;
  // Where int64_t is long, passing a long long would be ambiguous among ICU's overloads.
  impl_->format->format(static_cast<int64_t>(value), out);
  return detail::fromIcu(out);
}

std::optional<double> NumberFormatter::number(const std::string& text) const {
  rebuild();
  if (text.empty()) return std::nullopt;
  const icu::UnicodeString input = detail::toIcu(text);
  icu::Formattable result;
  icu::ParsePosition position(0);
  impl_->format->parse(input, result, position);
  // An error index of -1 means no error. The position must also reach the end, counted in UTF-16
  // units like the length: "12abc" stops at 2 of 5 and gives nothing.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const double value = result.getDouble(status);
  if (U_FAILURE(status)) return std::nullopt;
  return value;
}

std::optional<double> NumberFormatter::parseDecimal(const std::string& text, const Locale& locale) {
  return NumberFormatter(Style::Decimal, locale).number(text);
}

std::optional<long long> NumberFormatter::parseWholeNumber(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Refuses empty text and a lone sign alike.
  if (i == text.size()) return std::nullopt;
  unsigned long long magnitude = 0;
  // The negative range reaches one further than the positive, so the limit is 2^63 for "-" and
  // 2^63 - 1 otherwise.
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1
               : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tests for overflow before multiplying. For a positive number with 922337203685477580 read so
    // far, a final 7 passes, but 8 lowers the bound to 922337203685477579 and is refused.
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (negative) {
    // A magnitude of 2^63 does not fit long long, so the minimum is returned directly rather than
    // by negation.
    return magnitude == limit ? std::numeric_limits<long long>::min() : -static_cast<long long>(magnitude);
  }
  return static_cast<long long>(magnitude);
}

}  // namespace foundation
