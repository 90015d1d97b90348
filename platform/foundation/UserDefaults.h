#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Result.h"

namespace foundation {

// Key-value settings of one application domain, kept in "<settings dir>/<domain>.json".
// Thread-safe.
//
// Reads and writes act on memory at once. A change that leaves a value as it was writes nothing;
// changes are coalesced and saved by a background writer (temporary file, one fsync, rename: a
// failed save leaves the previous file as it was) about a second later on the run loop's clock,
// on synchronize(), when the instance goes away and at the end of the process. A failed save is
// logged, handed to the flush-failure handler, answered by the following writes and by
// synchronize(), and the changes stay in memory for the next save: nothing is lost silently.
//
// A settings file that cannot be read is moved aside to "<file>.corrupt" (said in one log line)
// before the domain starts empty, so that nothing stored is overwritten unseen.
//
// Values are JSON values. Dates are stored as {"$date": <seconds since 2001-01-01 UTC>}; use
// setDate()/date() for them.
class UserDefaults {
 public:
  // Seconds (of the run loop's clock) from a change to its save.
  static constexpr double kSaveDelay = 1.0;
  // A settings file larger than this is refused at start (moved aside as an unreadable one is).
  static constexpr std::size_t kMaximumFileBytes = 16u << 20;

  // The application's own domain (the bundle identifier) in the settings directory.
  static UserDefaults& standard();

  // The settings directory: setSettingsDirectory() (from the command line), else the environment
  // variable MC_SETTINGS_DIR, else "$XDG_DATA_HOME/<app>", else "~/.local/share/<app>".
  static std::filesystem::path settingsDirectory();
  static void setSettingsDirectory(std::optional<std::filesystem::path> directory);
  // The folder name "<app>" used under the XDG data directory.
  static const char* applicationFolderName();

  // A domain in the settings directory; loads "<domain>.json" if it exists. Changes that another
  // instance of this process has not saved yet to the same file are saved first.
  explicit UserDefaults(std::string domain);
  // A domain kept in an explicit file (tests).
  UserDefaults(std::string domain, std::filesystem::path file);
  // Saves what is pending.
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  const std::string& domain() const;
  std::filesystem::path filePath() const;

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

  // Writes. A null JSON value or nullopt removes. The change is kept in memory and saved later;
  // a failure here says that the settings are not reaching the disk (the last save failed, or
  // the unreadable file could not be moved aside).
  Status setObject(const std::string& key, const std::optional<Json>& value);
  Status setString(const std::string& key, const std::string& value);
  Status setInteger(const std::string& key, long long value);
  Status setDouble(const std::string& key, double value);
  Status setBool(const std::string& key, bool value);
  Status setDate(const std::string& key, Date value);
  Status removeObject(const std::string& key);
  // Drops the whole domain's contents.
  Status removeAll();

  // Saves pending changes now, on the calling thread, and answers whether the settings are on
  // disk.
  Status synchronize();
  // Saves the pending changes of every instance (the end of the process).
  static void synchronizeAll();
  // Starts those saves now on a thread of their own (the quit: the file is written and flushed
  // while the application terminates); synchronizeAll() and each instance's end wait for it.
  static void startSavingAll();
  // Whether changes wait to be saved.
  bool hasPendingChanges() const;
  // Grows with every change of the contents (a write that changed a value, a reload): a value
  // derived from the defaults is still good while this stays the same.
  std::uint64_t changeCount() const;
  // Waits for a save that the background writer has started.
  void waitForBackgroundSave();
  // Called on the main queue with the domain and the error of every failed save.
  static void setSaveFailureHandler(std::function<void(const std::string& domain, const Error& error)> handler);
  // Runs on the main queue after each change of a domain's contents, with the domain and the key
  // written (none when the whole domain may have changed: everything removed, the file read
  // again): what stands on a setting looks again then, without asking it over and over. On the
  // main thread it runs before the write returns. Observers stay for the life of the process.
  using ChangeObserver = std::function<void(const std::string& domain, const std::optional<std::string>& key)>;
  static void addChangeObserver(ChangeObserver observer);

  // Saves what is pending, then re-reads the file (what another instance wrote).
  void reload();

  // Test hook: every following save fails midway (after part of the temporary file has been
  // written, before the rename), as a full disk would.
  void setFailWritesForTesting(bool fail);
  // Test hook: how many times the file has been written by this instance.
  std::uint64_t saveCountForTesting() const;
  // Test hook: forgets the standard instance so the next standard() reads the directory anew.
  static void resetStandardForTesting();

  // The shared state behind an instance (its background save may outlive it).
  struct Store;

 private:
  std::shared_ptr<Store> store_;
};

}  // namespace foundation
