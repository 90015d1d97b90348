/*
 * Converts, compares and prints values, branching on the kind, which is the index of the
 * alternative the variant holds. Accessors answer null or 0 for a kind that does not fit instead
 * of throwing. compareValues is the one ordering: it ranks the kinds first, then compares
 * contents, recursing into arrays and dictionaries, and operator== is built on it.
 */
#include "platform/store/Value.h"

#include <cmath>
#include <sstream>

namespace store {

Value::Value(store::Array value)
    : storage_(std::make_shared<const store::Array>(std::move(value))) {}

Value::Value(store::Dictionary value)
    : storage_(std::make_shared<const store::Dictionary>(std::move(value))) {}

// The pointer is borrowed: it stays valid only while some Value sharing the array lives.
const store::Array* Value::asArray() const {
  auto p = std::get_if<std::shared_ptr<const store::Array>>(&storage_);
  return p ? p->get() : nullptr;
}

const store::Dictionary* Value::asDictionary() const {
  auto p = std::get_if<std::shared_ptr<const store::Dictionary>>(&storage_);
  return p ? p->get() : nullptr;
}

std::int64_t Value::integerValue() const {
  switch (kind()) {
    case Kind::Boolean: return std::get<bool>(storage_) ? 1 : 0;
    case Kind::Integer: return std::get<std::int64_t>(storage_);
    case Kind::Real: {
      const double d = std::get<double>(storage_);
      if (std::isnan(d)) return 0;
      // The literal is 2^63 as a double, one more than INT64_MAX, which a double cannot hold
      // exactly. Casting a NaN or an out-of-range real is undefined, so those cases leave before
      // the cast; -2.7 reaches it and gives -2.
      if (d >= 9.2233720368547758e18) return INT64_MAX;
      if (d <= -9.2233720368547758e18) return INT64_MIN;
      return static_cast<std::int64_t>(d);
    }
    default: return 0;
  }
}

double Value::doubleValue() const {
  switch (kind()) {
    case Kind::Boolean: return std::get<bool>(storage_) ? 1.0 : 0.0;
    case Kind::Integer: return static_cast<double>(std::get<std::int64_t>(storage_));
    case Kind::Real: return std::get<double>(storage_);
    default: return 0.0;
  }
}

// A key stored with a null value gives a pointer to a null Value, so it can be told from a missing
// key, which gives nullptr. The transparent comparator lets the look-up run without building a
// std::string.
const Value* Value::find(std::string_view key) const {
  const auto* dictionary = asDictionary();
  if (!dictionary) return nullptr;
  auto it = dictionary->find(key);
  return it == dictionary->end() ? nullptr : &it->second;
}

namespace {

// The other kinds keep their enum position (Null 0, String 4 and so on), so null sorts before
// numbers and numbers before texts. Reordering Kind changes the sort order.
int kindRank(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::Boolean:
    case Value::Kind::Integer:
    case Value::Kind::Real: return 1;  // every number sorts with the others
    default: return static_cast<int>(kind);
  }
}

std::strong_ordering compareNumbers(const Value& a, const Value& b) {
  // Booleans and integers are compared as integers because doubles lose precision above 2^53:
  // 9007199254740992 and 9007199254740993 would come out equal.
  if (a.kind() != Value::Kind::Real && b.kind() != Value::Kind::Real) {
    return a.integerValue() <=> b.integerValue();
  }
  const double x = a.doubleValue();
  const double y = b.doubleValue();
  // NaN sorts after every other number so that the order stays total.
  const bool xn = std::isnan(x), yn = std::isnan(y);
  if (xn || yn) return xn == yn ? std::strong_ordering::equal
                                : (xn ? std::strong_ordering::greater : std::strong_ordering::less);
  if (x < y) return std::strong_ordering::less;
  if (y < x) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

}  // namespace

std::strong_ordering compareValues(const Value& a, const Value& b) {
  const int ra = kindRank(a.kind()), rb = kindRank(b.kind());
  if (ra != rb) return ra <=> rb;
  switch (a.kind()) {
    case Value::Kind::Null: return std::strong_ordering::equal;
    case Value::Kind::Boolean:
    case Value::Kind::Integer:
    case Value::Kind::Real: return compareNumbers(a, b);
    // Past the rank check, non-numeric values are of the same kind, so b's accessor cannot answer
    // null here or in the cases below.
    case Value::Kind::String: return a.asString()->compare(*b.asString()) <=> 0;
    case Value::Kind::Date: {
      const double x = a.asDate()->timeIntervalSinceReferenceDate();
      const double y = b.asDate()->timeIntervalSinceReferenceDate();
      if (x < y) return std::strong_ordering::less;
      if (y < x) return std::strong_ordering::greater;
      return std::strong_ordering::equal;
    }
    case Value::Kind::Array: {
      const auto& x = *a.asArray();
      const auto& y = *b.asArray();
      // The first differing element decides; if there is none, the shorter array sorts first: [1,
      // 2] < [1, 2, 0] < [1, 3].
      for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        auto c = compareValues(x[i], y[i]);
        if (c != 0) return c;
      }
      return x.size() <=> y.size();
    }
    case Value::Kind::Dictionary: {
      const auto& x = *a.asDictionary();
      const auto& y = *b.asDictionary();
      auto i = x.begin();
      auto j = y.begin();
      // Maps iterate in key order, so both sides can be walked in step. At each step the key
      // decides before the value: {a: 1, b: 9} sorts before {a: 1, c: 0} because b < c.
      for (; i != x.end() && j != y.end(); ++i, ++j) {
        auto c = i->first.compare(j->first) <=> 0;
        if (c != 0) return c;
        c = compareValues(i->second, j->second);
        if (c != 0) return c;
      }
      return x.size() <=> y.size();
    }
  }
  return std::strong_ordering::equal;
}

// Unlike plain doubles, two NaN values are equal here.
bool Value::operator==(const Value& other) const { return compareValues(*this, other) == 0; }

std::string Value::description(std::size_t maxLength) const {
  std::ostringstream out;
  switch (kind()) {
    case Kind::Null: out << "<null>"; break;
    case Kind::Boolean: out << (std::get<bool>(storage_) ? "true" : "false"); break;
    case Kind::Integer: out << std::get<std::int64_t>(storage_); break;
    case Kind::Real: out << std::get<double>(storage_); break;
    case Kind::String: out << '"' << *asString() << '"'; break;
    case Kind::Date: out << "<date " << asDate()->timeIntervalSince1970() << ">"; break;
    case Kind::Array: {
      out << '(';
      bool first = true;
      for (const auto& v : *asArray()) {
        if (!first) out << ", ";
        first = false;
        // Each element is cut to maxLength by itself, and the joined text is cut again at the end.
        out << v.description(maxLength);
      }
      out << ')';
      break;
    }
    case Kind::Dictionary: {
      out << '{';
      bool first = true;
      for (const auto& [k, v] : *asDictionary()) {
        if (!first) out << ", ";
        first = false;
        out << k << ": " << v.description(maxLength);
      }
      out << '}';
      break;
    }
  }
  std::string text = out.str();
  // The dots come on top of the limit, so the result can be maxLength + 3 bytes long.
  if (text.size() > maxLength) {
    text.resize(maxLength);
    text += "...";
  }
  return text;
}

}  // namespace store
