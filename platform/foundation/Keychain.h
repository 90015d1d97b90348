#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Result.h"

namespace foundation {

// The secret store: string items per key for the application's service, kept apart from the
// user defaults in "<settings dir>/secrets/<service>.json" (folder 0700, file 0600), written
// atomically. Values are `Secret`s so they cannot reach a log line; nothing here logs a value.
// A write that fails is reported and changes nothing; there is no fallback store. Every write
// reaches the disk before it returns (a login must never be lost). At start the folder is
// tightened to 0700 and the store to 0600; a store that cannot be read is moved aside to
// "<file>.corrupt" (said in one log line) before starting empty. Thread-safe.
class Keychain {
 public:
  // The application's default service (the bundle identifier).
  static Keychain& standard();
  // A secret store file larger than this is refused at start (moved aside as a damaged one is).
  static constexpr std::size_t kMaximumFileBytes = 1u << 20;

  explicit Keychain(std::string service);
  Keychain(std::string service, std::filesystem::path file);

  const std::filesystem::path& filePath() const { return file_; }

  Status set(const std::string& key, const Secret& value);
  std::optional<Secret> get(const std::string& key) const;
  Status remove(const std::string& key);
  // Removes every one of the keys in one write of the store (none when none is there): a kill
  // leaves all of them or none, never some.
  Status removeKeys(const std::vector<std::string>& keys);
  Status removeAll();

  // Test hook: every following write is refused.
  void setFailWrites(bool fail);
  // Test hook: the next `writes` writes go through and every one after is refused, as a process
  // killed after that many writes leaves the disk (nothing: no limit).
  void setFailWritesAfter(std::optional<int> writes);
  // Test hook: forgets the standard instance so the next standard() reads the directory anew.
  static void resetStandardForTesting();

 private:
  Status write(const Json& contents);
  std::string service_;
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  Json items_ = Json::object();
  bool failWrites_ = false;
  std::optional<int> writesLeft_;
  bool keepOut_ = false;
};

}  // namespace foundation
