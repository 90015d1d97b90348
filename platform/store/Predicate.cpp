/*
 * Builds conditions as trees and evaluates them against an object. The named factories make leaves
 * holding a key and a value, and the operators copy their operands into a new parent node.
 * evaluate() walks down the tree and, at a leaf, reads the key through the virtual valueForKey(),
 * so keys computed by a subclass work like attributes. Comparisons go through comparable() first,
 * and patterns go to likeMatches().
 */
#include "platform/store/Predicate.h"

#include <unicode/unistr.h>

#include "platform/store/ManagedObject.h"

namespace store {

Predicate Predicate::equal(std::string key, Value value) {
  return Predicate(Op::Equal, std::move(key), std::move(value));
}
Predicate Predicate::notEqual(std::string key, Value value) {
  return Predicate(Op::NotEqual, std::move(key), std::move(value));
}
Predicate Predicate::less(std::string key, Value value) {
  return Predicate(Op::Less, std::move(key), std::move(value));
}
Predicate Predicate::lessOrEqual(std::string key, Value value) {
  return Predicate(Op::LessOrEqual, std::move(key), std::move(value));
}
Predicate Predicate::greater(std::string key, Value value) {
  return Predicate(Op::Greater, std::move(key), std::move(value));
}
Predicate Predicate::greaterOrEqual(std::string key, Value value) {
  return Predicate(Op::GreaterOrEqual, std::move(key), std::move(value));
}
Predicate Predicate::like(std::string key, std::string pattern, bool caseInsensitive) {
  return Predicate(caseInsensitive ? Op::LikeCaseInsensitive : Op::Like, std::move(key),
                   Value(std::move(pattern)));
}

// The operands are copied, so the result does not depend on the lifetime of either original. Both
// sides are built regardless; skipping the second happens in evaluate().
Predicate Predicate::operator&&(const Predicate& other) const {
  Predicate p(Op::And, {}, {});
  p.operands_ = {*this, other};
  return p;
}

Predicate Predicate::operator||(const Predicate& other) const {
  Predicate p(Op::Or, {}, {});
  p.operands_ = {*this, other};
  return p;
}

Predicate Predicate::operator!() const {
  Predicate p(Op::Not, {}, {});
  p.operands_ = {*this};
  return p;
}

namespace {

// Whether two values can be ordered against each other: numbers with numbers, texts with
// texts, dates with dates. Anything compared with an empty value is false.
bool comparable(const Value& a, const Value& b) {
  if (a.isNull() || b.isNull()) return false;
  // Numbers pass before kinds are compared, so two numbers need not share a kind.
  if (a.isNumber() && b.isNumber()) return true;
  return a.kind() == b.kind();
}

// Working in code points lets "?" consume a character that takes two UTF-16 units as one. Folding
// can change the length: "ß" becomes "ss".
std::u32string toCodePoints(const std::string& text, bool fold) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  if (fold) unicode.foldCase();
  std::u32string out;
  out.reserve(static_cast<std::size_t>(unicode.countChar32()));
  for (int32_t i = 0; i < unicode.length();) {
    UChar32 c = unicode.char32At(i);
    out.push_back(static_cast<char32_t>(c));
    i += U16_LENGTH(c);
  }
  return out;
}

}  // namespace

bool Predicate::likeMatches(const std::string& text, const std::string& pattern, bool fold) {
  const std::u32string t = toCodePoints(text, fold);
  const std::u32string p = toCodePoints(pattern, fold);
  // Iterative wildcard match with back-tracking to the last "*".
  std::size_t ti = 0, pi = 0, starP = std::u32string::npos, starT = 0;
  // Text "abcbc" with pattern "a*bc": after "abc" the pattern is used up but text remains, so the
  // star takes one more character and matching resumes behind it. It fails at "c", then succeeds
  // at the final "bc".
  while (ti < t.size()) {
    if (pi < p.size() && (p[pi] == U'?' || p[pi] == t[ti])) {
      ++ti;
      ++pi;
    } else if (pi < p.size() && p[pi] == U'*') {
      starP = pi++;
      starT = ti;
    } else if (starP != std::u32string::npos) {
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  // Whatever is left of the pattern must be stars: "ab" matches "ab*" but not "ab?".
  return pi == p.size();
}

bool Predicate::evaluate(const ManagedObject& object) const {
  switch (op_) {
    case Op::True: return true;
    case Op::And:
      for (const auto& operand : operands_) {
        if (!operand.evaluate(object)) return false;
      }
      return true;
    case Op::Or:
      for (const auto& operand : operands_) {
        if (operand.evaluate(object)) return true;
      }
      return false;
    case Op::Not: return !operands_.front().evaluate(object);
    default: break;
  }
  const Value actual = object.valueForKey(key_);
  switch (op_) {
    case Op::Equal:
      // Null equals only null, so comparing with a null value tests for an empty attribute.
      if (actual.isNull() || value_.isNull()) return actual.isNull() && value_.isNull();
      return comparable(actual, value_) && compareValues(actual, value_) == 0;
    case Op::NotEqual:
      if (actual.isNull() || value_.isNull()) return actual.isNull() != value_.isNull();
      // Values of different classes, such as a text and a number, count as unequal, which keeps
      // this the exact opposite of Equal.
      return !comparable(actual, value_) || compareValues(actual, value_) != 0;
    // Ordering is false for null or mismatched values, so negating Less is not the same as
    // GreaterOrEqual: on an empty attribute the negation is true and GreaterOrEqual is false.
    case Op::Less: return comparable(actual, value_) && compareValues(actual, value_) < 0;
    case Op::LessOrEqual: return comparable(actual, value_) && compareValues(actual, value_) <= 0;
    case Op::Greater: return comparable(actual, value_) && compareValues(actual, value_) > 0;
    case Op::GreaterOrEqual:
      return comparable(actual, value_) && compareValues(actual, value_) >= 0;
    case Op::Like:
    case Op::LikeCaseInsensitive:
      // An empty or non-text value matches no pattern, not even "*". The pattern itself is read
      // unchecked because like() stores it as text.
      if (!actual.isString()) return false;
      return likeMatches(*actual.asString(), *value_.asString(), op_ == Op::LikeCaseInsensitive);
    default: return false;
  }
}

}  // namespace store
