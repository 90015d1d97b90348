#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Result.h"

namespace foundation {

// Key-value settings of one application domain, kept in "<settings dir>/<domain>.json" and
// written through at once on every change (temporary file, flush, fsync, rename: a failed write
// leaves the previous file as it was). Thread-safe.
//
// Values are JSON values. Dates are stored as {"$date": <seconds since 2001-01-01 UTC>}; use
// setDate()/date() for them. A write that cannot reach the disk is reported (and logged), and
// the change is not kept: memory and file stay the same.
class UserDefaults {
 public:
  // The application's own domain (the bundle identifier) in the settings directory.
  static UserDefaults& standard();

  // The settings directory: setSettingsDirectory() (from the command line), else the environment
  // variable MC_SETTINGS_DIR, else "$XDG_DATA_HOME/<app>", else "~/.local/share/<app>".
  static std::filesystem::path settingsDirectory();
  static void setSettingsDirectory(std::optional<std::filesystem::path> directory);
  // The folder name "<app>" used under the XDG data directory.
  static const char* applicationFolderName();

  // A domain in the settings directory; loads "<domain>.json" if it exists.
  explicit UserDefaults(std::string domain);
  // A domain kept in an explicit file (tests).
  UserDefaults(std::string domain, std::filesystem::path file);

  const std::string& domain() const { return domain_; }
  const std::filesystem::path& filePath() const { return file_; }

  // Reads. Keys absent from the domain fall back to the global domain ("AppleLanguages": the
  // preferred languages).
  std::optional<Json> object(const std::string& key) const;
  // A string; a stored number reads as its decimal text (true → "1", false → "0").
  std::optional<std::string> string(const std::string& key) const;
  // A number; a stored string is parsed with a decimal formatter of the current locale and
  // reads as nothing when it does not parse; any other kind of value reads as nothing.
  std::optional<double> number(const std::string& key) const;
  // Whole number (0 when absent or not a number); strings parse as number() does.
  long long integer(const std::string& key) const;
  // Floating point (0 when absent or not a number).
  double doubleValue(const std::string& key) const;
  // Absent reads false; numbers are true when non-zero; strings by their text ("YES", "true", "1").
  bool boolean(const std::string& key) const;
  std::optional<Date> date(const std::string& key) const;
  // Only a JSON object.
  std::optional<Json> dictionary(const std::string& key) const;
  // Only a JSON array.
  std::optional<Json> array(const std::string& key) const;
  std::optional<std::vector<std::string>> stringArray(const std::string& key) const;
  // A copy of the whole domain.
  Json dictionaryRepresentation() const;

  // Writes, each followed at once by a write to disk. A null JSON value or nullopt removes.
  Status setObject(const std::string& key, const std::optional<Json>& value);
  Status setString(const std::string& key, const std::string& value);
  Status setInteger(const std::string& key, long long value);
  Status setDouble(const std::string& key, double value);
  Status setBool(const std::string& key, bool value);
  Status setDate(const std::string& key, Date value);
  Status removeObject(const std::string& key);
  // Drops the whole domain's contents (and file).
  Status removeAll();

  // Re-reads the file (what another instance wrote).
  void reload();

  // Test hook: every following write fails midway (after part of the temporary file has been
  // written, before the rename), as a full disk would.
  void setFailWritesForTesting(bool fail);
  // Test hook: forgets the standard instance so the next standard() reads the directory anew.
  static void resetStandardForTesting();

 private:
  Status writeLocked(const Json& contents);
  std::string domain_;
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  Json values_ = Json::object();
  bool failWrites_ = false;
};

}  // namespace foundation
