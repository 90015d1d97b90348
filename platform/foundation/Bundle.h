#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/StringsFile.h"

namespace foundation {

// The application's resources: the folder `resources/` of the source tree. Found through the
// environment variable MC_RESOURCES, else by looking upwards from the executable's folder for a
// "resources" folder holding "Info.plist", else installed under "<prefix>/share/merchant-companion",
// else where the build recorded the source tree. Information values come from "Info.plist".
class Bundle {
 public:
  static Bundle& main();

  // Overrides where the resources are (tests); nullopt returns to the search.
  void setResourcesRoot(std::optional<std::filesystem::path> root);
  // Empty when no resources folder was found.
  std::filesystem::path resourcesRoot() const;

  // "<root>[/<localization>.lproj][/<subdirectory>]/<name>[.<type>]" if that file exists.
  // `type` may be empty (the name carries its extension); a name with "/" or ".." is refused.
  std::optional<std::filesystem::path> pathForResource(const std::string& name,
                                                       const std::string& type,
                                                       const std::string& subdirectory = {},
                                                       const std::string& localization = {}) const;

  // The information dictionary (Info.plist); an empty object when it is missing or malformed.
  Json infoDictionary() const;
  // Why an Info.plist that is there cannot be used (binary, malformed, not a dictionary); nothing
  // when it was read or is absent. The application refuses to start on it rather than run under
  // another identity (another settings file, another secret store).
  std::optional<std::string> infoDictionaryError() const;
  // One information value, or nothing.
  std::optional<Json> infoValue(const std::string& key) const;
  // "CFBundleShortVersionString", "CFBundleVersion" (empty when absent).
  std::string shortVersionString() const;
  std::string buildVersion() const;
  // "CFBundleIdentifier", else the process name.
  std::string bundleIdentifier() const;
  // Whether "UIBackgroundModes" declares any mode.
  bool hasBackgroundModes() const;

  // The string table "<table>.strings" of "<localization>.lproj" (cached). A missing or
  // malformed table is an error.
  Result<StringsTable> stringsTable(const std::string& table, const std::string& localization) const;
  // A localised string, or `defaultValue` when the table or the key is missing.
  std::string localizedString(const std::string& key, const std::string& defaultValue,
                              const std::string& table, const std::string& localization) const;

  // Reads a whole file's bytes.
  static Result<std::string> readFile(const std::filesystem::path& path);

  // Drops cached tables and the information dictionary (tests that change files).
  void clearCaches();

 private:
  Bundle() = default;
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> override_;
  mutable std::optional<std::filesystem::path> found_;
  mutable std::optional<Json> info_;
  mutable std::optional<std::string> infoError_;
  // Reads Info.plist into info_ unless it is there; the mutex is held.
  void loadInfo(const std::filesystem::path& root) const;
  // Shared: a look-up reads the loaded table without copying it.
  Result<std::shared_ptr<const StringsTable>> sharedStringsTable(const std::string& table,
                                                                 const std::string& localization) const;
  mutable std::map<std::string, std::shared_ptr<const StringsTable>> tables_;
  // Tables that are missing or unreadable, so that each look-up does not search the files again.
  mutable std::map<std::string, std::string> tableErrors_;
};

}  // namespace foundation
