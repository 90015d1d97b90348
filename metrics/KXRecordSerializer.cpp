/*
 * Writes records as compact JSON text by two routes that must agree byte for byte: a recursive
 * walk over a JSON object, and a field-by-field writer for network records. Both ask kindOf what a
 * key is and put the fixed mark in place of a hidden value. The network route also reuses text
 * from two small ring caches, one for shared objects and one for URLs. The caches and the key
 * table are changed without a lock, so an instance must not be used by two threads at once.
 */
#include "metrics/KXRecordSerializer.h"

#include <cctype>
#include <charconv>
#include <type_traits>

#include "metrics/KXRecordPrivacy.h"
#include "metrics/Pod/Categories/NSDate+RFC339Representation.h"
#include "platform/foundation/Url.h"
#include "platform/services/Redaction.h"

namespace {

// Above this many keys the table starts again (keys made from data must not grow it forever).
constexpr std::size_t kMaximumKnownKeys = 4096;

// Decides whether text under a token key is shown: "abc123" has no blank and is masked, "not set
// yet" is kept. An empty string has no blank either, so it is masked.
bool hasBlank(std::string_view value) {
  for (unsigned char c : value) {
    if (std::isspace(c) != 0) return true;
  }
  return false;
}

// Whether the text needs nothing but the quotes: printable ASCII without quote or backslash.
bool isPlain(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return false;
  }
  return true;
}

bool isASCII(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// ASCII text escaped as the JSON library escapes it.
void appendEscapedASCII(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default:
        if (c < 0x20) {
          out.append("\\u00");
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0x0f]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
}

}  // namespace

KXRecordSerializer::KXRecordSerializer() = default;
KXRecordSerializer::~KXRecordSerializer() = default;

// Looks the key up without building a string and classifies it only on a miss. Credential is
// tested first, so a key that matches both kinds is masked whatever its value.
KXRecordSerializer::KeyKind KXRecordSerializer::kindOf(std::string_view key) {
  if (auto known = kinds_.find(key); known != kinds_.end()) return known->second;
  KeyKind kind = KeyKind::Plain;
  if (services::Redaction::isCredentialKey(key)) {
    kind = KeyKind::Credential;
  } else if (services::Redaction::isTokenKey(key)) {
    kind = KeyKind::Token;
  }
  // Clearing costs only repeated classification: kinds are handed out by value, and networkKinds_
  // holds its own copies.
  if (kinds_.size() >= kMaximumKnownKeys) kinds_.clear();
  kinds_.emplace(std::string(key), kind);
  return kind;
}

void KXRecordSerializer::append(const foundation::Json& record, std::string& out) { appendValue(record, out); }

void KXRecordSerializer::appendReleasing(foundation::Json& record, std::string& out) {
  appendValue(record, out);
  // What is left is an empty container (or a scalar): nothing to walk.
  record = nullptr;
}

void KXRecordSerializer::appendByLibrary(const foundation::Json& value, std::string& out) {
  out.append(foundation::compactJson(value));
}

// Picks the cheapest writer that still gives the library's bytes. Callers that have the text
// inside a JSON value pass it along, which saves building a temporary one in the last branch; keys
// and record fields pass null.
void KXRecordSerializer::appendString(std::string_view text, const foundation::Json* value, std::string& out) {
  if (isPlain(text)) {
    out.push_back('"');
    out.append(text);
    out.push_back('"');
  } else if (isASCII(text)) {
    out.push_back('"');
    appendEscapedASCII(text, out);
    out.push_back('"');
  } else if (value) {
    // Other scripts and bytes that are not UTF-8: as the library writes them.
    appendByLibrary(*value, out);
  } else {
    appendByLibrary(foundation::Json(std::string(text)), out);
  }
}

// One body serves both public entry points: a const JsonRef only reads, a non-const one also
// empties containers. Members come out in the object's own iteration order.
template <typename JsonRef>
void KXRecordSerializer::appendValue(JsonRef& value, std::string& out) {
  using Type = foundation::Json::value_t;
  // Releasing: each container is emptied once its members are written.
  constexpr bool kReleasing = !std::is_const_v<JsonRef>;
  using Object = std::conditional_t<kReleasing, foundation::Json::object_t, const foundation::Json::object_t>;
  using Array = std::conditional_t<kReleasing, foundation::Json::array_t, const foundation::Json::array_t>;
  switch (value.type()) {
    case Type::object: {
      auto& object = value.template get_ref<Object&>();
      out.push_back('{');
      bool first = true;
      for (auto& [key, member] : object) {
        if (!first) out.push_back(',');
        first = false;
        appendString(key, nullptr, out);
        out.push_back(':');
        const KeyKind kind = kindOf(key);
        // A credential key hides its value whatever the type, including whole objects and arrays,
        // which are then not walked. A token key spares only strings that contain a blank, so
        // numbers and containers under it are masked. appendTextMember, appendIntegerMember and
        // appendSharedMember repeat this rule and must change with it.
        const bool masked = kind == KeyKind::Credential ||
                            (kind == KeyKind::Token &&
                             !(member.is_string() && hasBlank(member.template get_ref<const std::string&>())));
        if (masked) {
          out.push_back('"');
          out.append(services::Redaction::kMark);
          out.push_back('"');
        } else {
          appendValue(member, out);
        }
      }
      out.push_back('}');
      // Clearing has to wait until the loop is done, as it destroys the members being iterated.
      // Nested containers that were walked are already empty by then.
      if constexpr (kReleasing) object.clear();
      return;
    }
    case Type::array: {
      out.push_back('[');
      bool first = true;
      auto& array = value.template get_ref<Array&>();
      for (auto& element : array) {
        if (!first) out.push_back(',');
        first = false;
        appendValue(element, out);
      }
      out.push_back(']');
      if constexpr (kReleasing) array.clear();
      return;
    }
    case Type::string: {
      const auto& text = value.template get_ref<const std::string&>();
      appendString(text, &value, out);
      return;
    }
    case Type::boolean:
      out.append(value.template get<bool>() ? "true" : "false");
      return;
    case Type::null:
      out.append("null");
      return;
    case Type::number_integer:
    case Type::number_unsigned: {
      // The longest 64-bit values, -9223372036854775808 and 18446744073709551615, take 20
      // characters each, so to_chars cannot run out of room and its error code needs no check.
      char digits[24];
      const auto result = value.type() == Type::number_integer
                              ? std::to_chars(digits, digits + sizeof digits, value.template get<std::int64_t>())
                              : std::to_chars(digits, digits + sizeof digits, value.template get<std::uint64_t>());
      out.append(digits, result.ptr);
      return;
    }
    default:
      // Floating-point numbers (and the library's own kinds): its exact formatting.
      appendByLibrary(value, out);
      return;
  }
}

void KXRecordSerializer::appendMark(std::string& out) {
  out.push_back('"');
  out.append(services::Redaction::kMark);
  out.push_back('"');
}

void KXRecordSerializer::appendKey(std::string_view key, bool first, std::string& out) {
  if (!first) out.push_back(',');
  appendString(key, nullptr, out);
  out.push_back(':');
}

// Starts with a comma in every case, so it must not write the first member of an object.
void KXRecordSerializer::appendTextMember(std::string_view key, KeyKind kind, std::string_view text,
                                          std::string& out) {
  appendKey(key, false, out);
  if (kind == KeyKind::Credential || (kind == KeyKind::Token && !hasBlank(text))) {
    appendMark(out);
  } else {
    appendString(text, nullptr, out);
  }
}

void KXRecordSerializer::appendIntegerMember(std::string_view key, KeyKind kind, long long value, std::string& out,
                                             bool first) {
  appendKey(key, first, out);
  // A number cannot contain a blank, so a token key hides it just as a credential key does.
  if (kind != KeyKind::Plain) {
    appendMark(out);
    return;
  }
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(value));
  out.append(digits, result.ptr);
}

// The value must not be null, as it is dereferenced here; appendNetworkRecord calls this only for
// pointers that are set.
void KXRecordSerializer::appendSharedMember(std::string_view key, KeyKind kind,
                                            const std::shared_ptr<const foundation::Json>& value, std::string& out) {
  appendKey(key, false, out);
  const bool masked = kind == KeyKind::Credential ||
                      (kind == KeyKind::Token &&
                       !(value->is_string() && hasBlank(value->get_ref<const std::string&>())));
  if (masked) {
    appendMark(out);
    return;
  }
  // Compares pointers, not contents, which is valid only because a shared object never changes.
  // The slot owns a reference, so the address cannot be reused by another object while its text is
  // cached.
  for (const auto& known : shared_) {
    if (known.object == value) {
      out.append(known.bytes);
      return;
    }
  }
  // The oldest slot is overwritten, with the index running 0 to 5 and back to 0. Clearing the
  // string first matters because appendValue only appends.
  SharedBytes& slot = shared_[nextShared_];
  nextShared_ = (nextShared_ + 1) % shared_.size();
  slot.object = value;
  slot.bytes.clear();
  appendValue(*value, slot.bytes);
  out.append(slot.bytes);
}

// Returns the cached member text for a URL, making it on a miss. networkKinds_ must be filled
// before the call, since the masking is baked into the cached text. The reference holds until
// later misses come round to the same slot.
const KXRecordSerializer::URLParts& KXRecordSerializer::urlParts(const std::string& url) {
  for (const auto& known : urls_) {
    // The used flag keeps an empty URL from matching a slot that was never filled.
    if (known.used && known.url == url) return known;
  }
  URLParts& parts = urls_[nextURL_];
  nextURL_ = (nextURL_ + 1) % urls_.size();
  parts.used = true;
  parts.url = url;
  parts.host.clear();
  parts.pathPortProtocol.clear();
  parts.masked.clear();
  // If the URL does not parse, host and pathPortProtocol stay empty and add nothing to the record,
  // just as json() leaves those keys out.
  if (const auto parsed = foundation::Url::parse(url)) {
    appendTextMember("hostName", networkKinds_[kHostName], parsed->host(), parts.host);
    appendTextMember("path", networkKinds_[kPath], parsed->path(), parts.pathPortProtocol);
    if (parsed->port()) appendIntegerMember("port", networkKinds_[kPort], *parsed->port(), parts.pathPortProtocol);
    appendTextMember("protocol", networkKinds_[kProtocol], parsed->scheme(), parts.pathPortProtocol);
  }
  appendTextMember("url", networkKinds_[kURL], KXRecordPrivacy::redactedURL(url), parts.masked);
  return parts;
}

// The name table follows the order of the NetworkKey enum, because each enumerator indexes both
// the names and the kinds. A new key needs its place in both, and its write below at the same
// point of the byte order.
void KXRecordSerializer::appendNetworkRecord(const KXNetworkRecord& record, std::string& out) {
  static constexpr std::array<std::string_view, kNetworkKeyCount> kNames = {
      "duration_ms", "error", "event_client_timestamp", "event_id", "event_name", "hostName",
      "method", "page", "path", "port", "protocol", "requestId", "requestLength", "responseLength",
      "session", "statusCode", "url", "user"};
  if (!networkKindsKnown_) {
    for (std::size_t i = 0; i < kNames.size(); ++i) networkKinds_[i] = kindOf(kNames[i]);
    networkKindsKnown_ = true;
  }
  const auto& k = networkKinds_;
  // Members in the order of the keys' bytes, as the library keeps an object's members.
  out.push_back('{');
  // The duration is written in every record and sorts first, so it alone goes without a comma, and
  // all later members, cached ones included, can start with one.
  appendIntegerMember(kNames[kDuration], k[kDuration], record.durationMs, out, true);
  if (record.errorMessage) appendTextMember(kNames[kError], k[kError], KXRecordPrivacy::redactedText(*record.errorMessage), out);
  std::array<char, 48> date;
  appendTextMember(kNames[kTimestamp], k[kTimestamp], NSDateRFC339Representation::RFC3339DateStringFromDate(record.sentAt, date), out);
  if (record.eventID) appendTextMember(kNames[kEventID], k[kEventID], *record.eventID, out);
  appendTextMember(kNames[kEventName], k[kEventName], record.eventName, out);
  // The URL's members come as three pieces because other keys sort between them: method and page
  // fall between hostName and path, and requestId to statusCode between protocol and url.
  const URLParts& parts = urlParts(record.url);
  out.append(parts.host);
  appendTextMember(kNames[kMethod], k[kMethod], record.method, out);
  if (record.page) appendSharedMember(kNames[kPage], k[kPage], record.page, out);
  out.append(parts.pathPortProtocol);
  appendTextMember(kNames[kRequestID], k[kRequestID], record.requestID, out);
  appendIntegerMember(kNames[kRequestLength], k[kRequestLength], 0, out);
  if (record.responseLength) appendIntegerMember(kNames[kResponseLength], k[kResponseLength], *record.responseLength, out);
  if (record.session) appendSharedMember(kNames[kSession], k[kSession], record.session, out);
  if (record.statusCode) appendIntegerMember(kNames[kStatusCode], k[kStatusCode], *record.statusCode, out);
  out.append(parts.masked);
  if (record.user) appendSharedMember(kNames[kUser], k[kUser], record.user, out);
  out.push_back('}');
}
