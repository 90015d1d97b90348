#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Locale.h"

namespace foundation {

// Number formatting and parsing through ICU's decimal formats.
// Not thread-safe: one formatter per thread.
class NumberFormatter {
 public:
  // None: plain digits without grouping and, unless set otherwise, without fraction digits
  // (1234.6 → "1235"); Decimal: the locale's decimal style (grouping, up to 3 fraction digits).
  enum class Style { None, Decimal };

  // Decimal style in the current locale.
  NumberFormatter();
  explicit NumberFormatter(Style style, Locale locale = Locale::current());
  ~NumberFormatter();
  NumberFormatter(const NumberFormatter& other);
  NumberFormatter& operator=(const NumberFormatter& other);
  NumberFormatter(NumberFormatter&&) noexcept;
  NumberFormatter& operator=(NumberFormatter&&) noexcept;

  void setStyle(Style style);
  void setLocale(Locale locale);
  const Locale& locale() const;
  void setUsesGroupingSeparator(bool uses);
  void setMinimumFractionDigits(int digits);
  void setMaximumFractionDigits(int digits);
  void setMinimumIntegerDigits(int digits);
  // A decimal pattern such as "$#,##0.00" or "#,##0.00 ¤" (positive subpattern only: anything
  // from ";" on is dropped; negatives get a leading minus). "¤" stands for the currency symbol.
  void setPositiveFormat(const std::string& pattern);
  // The symbol that "¤" shows (default: the locale's currency symbol).
  void setCurrencySymbol(const std::string& symbol);
  void setCurrencyCode(const std::string& isoCode);
  // Rounding half-even by default, as the platform does.

  std::string string(double value) const;
  std::string string(long long value) const;
  // Parses the whole text in the locale ("1.234,5" in de_DE); nothing unless all of it is a number.
  std::optional<double> number(const std::string& text) const;

  // A decimal number in the given locale's decimal style, whole text.
  static std::optional<double> parseDecimal(const std::string& text, const Locale& locale = Locale::current());
  // Optional sign followed by ASCII digits only; anything else (empty, spaces, fractions,
  // overflow) is nothing.
  static std::optional<long long> parseWholeNumber(const std::string& text);

 private:
  struct Impl;
  void rebuild() const;
  std::unique_ptr<Impl> impl_;
};

}  // namespace foundation
