#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/foundation/Json.h"

// Serialises tracking records for the record files: the bytes are exactly those of
// foundation::compactJson of the record after services::Redaction::maskCredentialValues, but the
// credential masking happens while serialising (no separate walk over the record, no copy) and
// the bytes are appended to a buffer the caller reuses.
//
// One serializer per thread: it keeps what it learnt about keys between records.
class KXRecordSerializer {
 public:
  KXRecordSerializer();
  ~KXRecordSerializer();
  KXRecordSerializer(const KXRecordSerializer&) = delete;
  KXRecordSerializer& operator=(const KXRecordSerializer&) = delete;

  // Appends the record, credentials masked, to `out` (nothing else: no line end).
  void append(const foundation::Json& record, std::string& out);
  // The same, releasing the record's members on the way (its memory is freed while it is still
  // in the caches, and without the JSON library's own teardown); the record is left empty.
  void appendReleasing(foundation::Json& record, std::string& out);

 private:
  enum class KeyKind : std::uint8_t { Plain, Credential, Token };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  KeyKind kindOf(std::string_view key);
  template <typename JsonRef>
  void appendValue(JsonRef& value, std::string& out);
  void appendString(std::string_view text, const foundation::Json* value, std::string& out);
  void appendByLibrary(const foundation::Json& value, std::string& out);

  // What each key seen so far is; keys of records come from a small set.
  std::unordered_map<std::string, KeyKind, KeyHash, std::equal_to<>> kinds_;
};
