#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "metrics/KXNetworkRecord.h"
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
  // Appends the bytes append(record.json()) would, straight from the fields: no object is made,
  // and what repeats between records (the shared session, page and user objects, a URL's parts)
  // is serialised once while it stays the same.
  void appendNetworkRecord(const KXNetworkRecord& record, std::string& out);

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

  // A member of a record written from its fields (`"key":` and the value, or the mark where the
  // key's kind hides it). `first` members go without the comma.
  void appendKey(std::string_view key, bool first, std::string& out);
  void appendTextMember(std::string_view key, KeyKind kind, std::string_view text, std::string& out);
  void appendIntegerMember(std::string_view key, KeyKind kind, long long value, std::string& out,
                           bool first = false);
  void appendSharedMember(std::string_view key, KeyKind kind, const std::shared_ptr<const foundation::Json>& value,
                          std::string& out);
  void appendMark(std::string& out);

  // What each key seen so far is; keys of records come from a small set.
  std::unordered_map<std::string, KeyKind, KeyHash, std::equal_to<>> kinds_;

  // The network record's keys, each looked up once.
  enum NetworkKey : std::uint8_t {
    kDuration, kError, kTimestamp, kEventID, kEventName, kHostName, kMethod, kPage, kPath, kPort, kProtocol,
    kRequestID, kRequestLength, kResponseLength, kSession, kStatusCode, kURL, kUser, kNetworkKeyCount
  };
  std::array<KeyKind, kNetworkKeyCount> networkKinds_{};
  bool networkKindsKnown_ = false;

  // Shared objects written lately: the same object gives the same bytes.
  struct SharedBytes {
    std::shared_ptr<const foundation::Json> object;
    std::string bytes;
  };
  std::array<SharedBytes, 6> shared_;
  std::size_t nextShared_ = 0;

  // URLs written lately, with the members made from them (host; path, port and protocol; the
  // masked URL), each starting with its comma.
  struct URLParts {
    bool used = false;
    std::string url;
    std::string host;
    std::string pathPortProtocol;
    std::string masked;
  };
  std::array<URLParts, 8> urls_;
  std::size_t nextURL_ = 0;
  const URLParts& urlParts(const std::string& url);
};
