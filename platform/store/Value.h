#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/foundation/Date.h"

namespace store {

using Date = foundation::Date;

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value, std::less<>>;

// One dynamically typed value of the object store: what an attribute holds and what a dictionary
// being persisted carries. Null stands for JSON null; an empty attribute also reads as null.
// Arrays and dictionaries are immutable once wrapped and shared between copies.
class Value {
 public:
  enum class Kind : std::uint8_t { Null, Boolean, Integer, Real, String, Date, Array, Dictionary };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool value) : storage_(value) {}
  template <typename T,
            std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                 !std::is_same_v<T, char>,
                             int> = 0>
  Value(T value) : storage_(static_cast<std::int64_t>(value)) {}
  Value(double value) : storage_(value) {}
  Value(float value) : storage_(static_cast<double>(value)) {}
  Value(std::string value) : storage_(std::move(value)) {}
  Value(std::string_view value) : storage_(std::string(value)) {}
  Value(const char* value) : storage_(std::string(value)) {}
  Value(store::Date value) : storage_(value) {}
  Value(store::Array value);
  Value(store::Dictionary value);

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isBoolean() const { return kind() == Kind::Boolean; }
  // Booleans count as numbers, as the platform's numbers do.
  bool isNumber() const {
    return kind() == Kind::Boolean || kind() == Kind::Integer || kind() == Kind::Real;
  }
  bool isString() const { return kind() == Kind::String; }
  bool isDate() const { return kind() == Kind::Date; }
  bool isArray() const { return kind() == Kind::Array; }
  bool isDictionary() const { return kind() == Kind::Dictionary; }

  // Each answers null when the value is of another kind.
  const std::string* asString() const { return std::get_if<std::string>(&storage_); }
  const store::Date* asDate() const { return std::get_if<store::Date>(&storage_); }
  const store::Array* asArray() const;
  const store::Dictionary* asDictionary() const;

  // Numeric views of a number (0 for anything else); a real is truncated toward zero.
  std::int64_t integerValue() const;
  double doubleValue() const;
  bool boolValue() const { return integerValue() != 0 || doubleValue() != 0.0; }

  // Dictionary look-up; null when this is no dictionary or has no such key.
  const Value* find(std::string_view key) const;

  // Numbers compare by value (true == 1 == 1.0), everything else by kind and content.
  bool operator==(const Value& other) const;

  // A short, human-readable rendering for log lines.
  std::string description(std::size_t maxLength = 120) const;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, store::Date,
               std::shared_ptr<const store::Array>, std::shared_ptr<const store::Dictionary>>
      storage_;
};

// A total order over values: numbers by value, texts bytewise, dates by time; values of
// different kinds by kind. Null (a missing value) is handled by the callers that sort.
std::strong_ordering compareValues(const Value& a, const Value& b);

}  // namespace store
