#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/foundation/Log.h"

// One argument of KVFormat: a text, a whole number or a floating-point number. An empty
// optional text stands for nil and prints "(null)". Secrets are refused at compile time.
class KVFormatArgument {
 public:
  KVFormatArgument(const char* text) : value_(text ? Value(std::string(text)) : Value(Nil{})) {}  // NOLINT
  KVFormatArgument(std::string_view text) : value_(std::string(text)) {}  // NOLINT
  KVFormatArgument(const std::string& text) : value_(text) {}  // NOLINT
  KVFormatArgument(std::string&& text) : value_(std::move(text)) {}  // NOLINT
  KVFormatArgument(const std::optional<std::string>& text)  // NOLINT
      : value_(text ? Value(*text) : Value(Nil{})) {}
  template <std::signed_integral T>
  KVFormatArgument(T number) : value_(static_cast<long long>(number)) {}  // NOLINT
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
  KVFormatArgument(T number) : value_(static_cast<unsigned long long>(number)) {}  // NOLINT
  KVFormatArgument(bool flag) : value_(static_cast<long long>(flag ? 1 : 0)) {}  // NOLINT
  KVFormatArgument(double number) : value_(number) {}  // NOLINT
  KVFormatArgument(float number) : value_(static_cast<double>(number)) {}  // NOLINT
  KVFormatArgument(const foundation::Secret&) = delete;

  struct Nil {};
  using Value = std::variant<Nil, std::string, long long, unsigned long long, double>;
  const Value& value() const { return value_; }

 private:
  Value value_;
};

// Fills a format text with arguments, without any printf-family function, so that a text from
// the localisation tables can never read memory it was not given.
//
// Placeholders: "%@" and "%s" (text), "%d" "%i" "%u" (whole), "%f" (floating point), with the
// length modifiers "hh" "h" "l" "ll" "q" "L" "z" "t" "j" (accepted and ignored: every argument
// carries its own width), the flags "-" "+" "0", a width and a precision ("%.2f", "%05d", "%-8@"),
// a position ("%1$@", "%2$d") and "%%".
// Rules: a placeholder whose argument was not given, and anything after "%" that is not a
// placeholder above (for example "%*d", "%n", "%x", "50% off"), stays in the result as written. An argument
// of another kind than the placeholder asks for prints in its own form (a text under "%d" prints
// as the text). Numbers never use the locale: "." is the decimal point, no grouping.
class KVFormat {
 public:
  static std::string format(std::string_view format, std::span<const KVFormatArgument> arguments);
  static std::string format(std::string_view format,
                            std::initializer_list<KVFormatArgument> arguments = {}) {
    return KVFormat::format(format, std::span<const KVFormatArgument>(arguments.begin(), arguments.size()));
  }
  static std::string format(std::string_view format, const std::vector<KVFormatArgument>& arguments) {
    return KVFormat::format(format, std::span<const KVFormatArgument>(arguments));
  }
};
