/*
 * Turns JSON text into Json values and back under fixed limits. parseJson feeds parser events to a
 * builder, which assembles the tree in place and can stop the parse early; loadJsonFile puts a
 * file read in front of it. Both report failures as Result errors. The body check and the
 * serialiser work on finished values and share no state with the parser.
 */
#include "platform/foundation/Json.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Bundle.h"

namespace foundation {

namespace {

// Builds the parsed value as the parser reports it (the parser itself keeps no recursion), and
// stops at the first container past the depth limit.
class BoundedBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit BoundedBuilder(Json& root) : root_(root) {}

  bool null() { return put(nullptr) != nullptr; }
  bool boolean(bool value) { return put(value) != nullptr; }
  bool number_integer(number_integer_t value) { return put(value) != nullptr; }
  bool number_unsigned(number_unsigned_t value) { return put(value) != nullptr; }
  bool number_float(number_float_t value, const string_t& literal) {
    // An integer literal outside both 64-bit ranges reaches this point already rounded; its
    // digits are the only faithful reading.
    if (literal.find_first_of(".eE") == string_t::npos) return put(literal) != nullptr;
    return put(value) != nullptr;
  }
  bool string(string_t& value) { return put(std::move(value)) != nullptr; }
  bool binary(binary_t& value) { return put(Json::binary(std::move(value))) != nullptr; }
  bool start_object(std::size_t) { return open(Json::value_t::object); }
  bool key(string_t& name) {
    // Creates the member as null; the following value event fills it through slot_. A repeated key
    // finds the same member, so {"a":1,"a":2} ends with a = 2.
    slot_ = &(*open_.back())[std::move(name)];
    return true;
  }
  bool end_object() {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(Json::value_t::array); }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    error_ = error.what();
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  // Stores a value at the current position and returns its address, which open() keeps for
  // containers. Growing an array may move its earlier elements, but those are already closed, so
  // no pointer in open_ refers to them.
  template <typename T>
  Json* put(T&& value) {
    if (open_.empty()) {
      root_ = Json(std::forward<T>(value));
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      auto& elements = parent.get_ref<Json::array_t&>();
      elements.emplace_back(std::forward<T>(value));
      return &elements.back();
    }
    *slot_ = Json(std::forward<T>(value));
    return slot_;
  }

  bool open(Json::value_t kind) {
    // Checked before storing: the 512th nested container still opens, the 513th ends the parse.
    if (open_.size() >= kMaxJsonDepth) {
      error_ = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    open_.push_back(put(kind));
    return true;
  }

  Json& root_;
  std::vector<Json*> open_;  // the containers being filled, outermost first
  Json* slot_ = nullptr;     // the member whose key was read last
  std::string error_;
};

}  // namespace

Result<Json> parseJson(std::string_view text) {
  // Exceptions stay inside this function; callers get an error value.
  try {
    Json root;
    BoundedBuilder builder(root);
    // A false result comes from a syntax error or from the depth limit; in both cases the builder
    // holds the message.
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
      return Result<Json>::failure(builder.error().empty() ? "JSON text not read" : builder.error());
    }
    return root;
  } catch (const std::exception& e) {
    return Result<Json>::failure(e.what());
  }
}

Result<Json> loadJsonFile(const std::filesystem::path& path) {
  auto bytes = Bundle::readFile(path);
  if (!bytes) return bytes.error();
  auto parsed = parseJson(*bytes);
  // Only the parse error gets the file name in front; a read error is passed on as it came.
  if (!parsed) return Error{path.filename().string() + ": " + parsed.error().message};
  return parsed;
}

namespace {

// Recurses once per nesting level, which the depth limit bounds for parsed values only.
bool validInside(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::string:
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return true;
    case Json::value_t::number_float:
      // NaN and infinity have no JSON form; dump() would silently write them as null.
      return std::isfinite(v.get<double>());
    case Json::value_t::array:
    case Json::value_t::object:
      for (const auto& item : v) {
        if (!validInside(item)) return false;
      }
      return true;
    default:
      return false;  // binary, discarded
  }
}

}  // namespace

bool isValidJsonBody(const Json& value) {
  // A bare scalar such as 5 is refused here, while an empty {} or [] passes.
  if (!value.is_object() && !value.is_array()) return false;
  return validInside(value);
}

std::string compactJson(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace foundation
