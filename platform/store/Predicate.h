#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/store/Value.h"

namespace store {

class ManagedObject;

// A typed condition on an object's keys. Values are compared as values (numbers by value, texts
// bytewise, dates by time); no query text is ever assembled or parsed.
class Predicate {
 public:
  enum class Op {
    True,
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    // Text against a pattern where "*" matches any run of characters and "?" one character.
    Like,
    LikeCaseInsensitive,
    And,
    Or,
    Not,
  };

  // Matches every object.
  Predicate() = default;

  static Predicate equal(std::string key, Value value);
  static Predicate notEqual(std::string key, Value value);
  static Predicate less(std::string key, Value value);
  static Predicate lessOrEqual(std::string key, Value value);
  static Predicate greater(std::string key, Value value);
  static Predicate greaterOrEqual(std::string key, Value value);
  static Predicate like(std::string key, std::string pattern, bool caseInsensitive = false);

  Predicate operator&&(const Predicate& other) const;
  Predicate operator||(const Predicate& other) const;
  Predicate operator!() const;

  bool evaluate(const ManagedObject& object) const;
  Op op() const { return op_; }
  // The key and value of a comparison; the operands of And, Or and Not.
  const std::string& key() const { return key_; }
  const Value& value() const { return value_; }
  const std::vector<Predicate>& operands() const { return operands_; }

 private:
  Predicate(Op op, std::string key, Value value) : op_(op), key_(std::move(key)), value_(std::move(value)) {}
  static bool likeMatches(const std::string& text, const std::string& pattern, bool fold);

  Op op_ = Op::True;
  std::string key_;
  Value value_;
  std::vector<Predicate> operands_;
};

}  // namespace store
