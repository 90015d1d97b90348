/*
 * Locates the resources folder and answers from it with file paths, Info.plist values and string
 * tables. What was found is kept in members guarded by mutex_, failures included, until
 * setResourcesRoot or clearCaches drops it. The mutex is not recursive, so methods call
 * resourcesRoot() before they take the lock themselves, and tables are loaded with the lock
 * released. The const look-ups fill these caches, which is why the members are mutable.
 */
#include "platform/foundation/Bundle.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

namespace fs = std::filesystem;

namespace foundation {

namespace {

// The error_code overload makes a folder that cannot be examined count as one without resources
// instead of throwing.
bool holdsResources(const fs::path& candidate) {
  std::error_code ec;
  return fs::is_regular_file(candidate / "Info.plist", ec);
}

std::optional<fs::path> searchResources() {
  // The environment value is taken as it is, without looking for Info.plist in it, and stops the
  // search even if the folder does not exist.
  if (const char* env = std::getenv("MC_RESOURCES"); env && *env) return fs::path(env);
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // A build inside the source tree: the tree's own folder, upwards from the executable.
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
      if (holdsResources(dir / "resources")) return dir / "resources";
      // The root folder is its own parent, so without this stop the loop would never end.
      if (dir == dir.parent_path()) break;
    }
    // An installed application: <prefix>/bin/<exe> beside <prefix>/share/merchant-companion.
    const fs::path installed = exe.parent_path().parent_path() / "share" / "merchant-companion" / "resources";
    if (holdsResources(installed)) return installed;
  }
#ifdef MC_BUILD_RESOURCES_DIR
  // A build in any other folder: where the build recorded the source tree's resources.
  if (holdsResources(MC_BUILD_RESOURCES_DIR)) return fs::path(MC_BUILD_RESOURCES_DIR);
#endif
  return std::nullopt;
}

// An empty part passes because type, subdirectory and localization are optional. Whole segments
// are compared, so "a..b" is accepted while "a/../b" is not.
bool safeName(const std::string& part) {
  if (part.empty()) return true;
  // The system calls end a path at a zero byte, so the file opened would differ from the name
  // checked.
  if (part.find('\0') != std::string::npos) return false;
  const fs::path p(part);
  if (p.is_absolute()) return false;
  for (const auto& segment : p) {
    if (segment == "..") return false;
  }
  return true;
}

std::string processName() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("merchant-companion") : exe.filename().string();
}

}  // namespace

Bundle& Bundle::main() {
  static Bundle bundle;
  return bundle;
}

void Bundle::setResourcesRoot(std::optional<fs::path> root) {
  std::lock_guard lock(mutex_);
  override_ = std::move(root);
  // Everything cached came from the previous root. clearCaches drops the same members but leaves
  // the override in place.
  found_.reset();
  info_.reset();
  infoError_.reset();
  tables_.clear();
  tableErrors_.clear();
}

fs::path Bundle::resourcesRoot() const {
  std::lock_guard lock(mutex_);
  if (override_) return *override_;
  // An unsuccessful search is kept as an empty path, so it is not repeated on each call.
  if (!found_) found_ = searchResources().value_or(fs::path());
  return *found_;
}

std::optional<fs::path> Bundle::pathForResource(const std::string& name, const std::string& type,
                                                const std::string& subdirectory,
                                                const std::string& localization) const {
  // Of the four parts, only the subdirectory may contain "/", since it may name nested folders.
  if (name.empty() || name.find('/') != std::string::npos || !safeName(name) || !safeName(type) ||
      type.find('/') != std::string::npos || !safeName(subdirectory) || !safeName(localization) ||
      localization.find('/') != std::string::npos) {
    return std::nullopt;
  }
  const fs::path root = resourcesRoot();
  if (root.empty()) return std::nullopt;
  fs::path path = root;
  if (!localization.empty()) path /= localization + ".lproj";
  if (!subdirectory.empty()) path /= subdirectory;
  path /= type.empty() ? name : name + "." + type;
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;
  return path;
}

void Bundle::loadInfo(const fs::path& root) const {
  // info_ is set even after a failure, so the file is read and the warning logged once until the
  // caches are dropped.
  if (info_) return;
  const fs::path file = root / "Info.plist";
  auto parsed = PropertyList::load(file);
  infoError_.reset();
  if (parsed && parsed->is_object()) {
    info_ = std::move(parsed).value();
  } else {
    const std::string why = parsed ? std::string("Info.plist: not a dictionary") : parsed.error().message;
    // An absent file is only logged; the reason is kept for infoDictionaryError only when the file
    // is there but cannot be used.
    if (!root.empty() && Files::exists(file)) infoError_ = why;
    Log::warning("Bundle: no information dictionary: ", why);
    info_ = Json::object();
  }
}

Json Bundle::infoDictionary() const {
  const fs::path root = resourcesRoot();
  std::lock_guard lock(mutex_);
  loadInfo(root);
  return *info_;
}

std::optional<std::string> Bundle::infoDictionaryError() const {
  (void)infoDictionary();
  std::lock_guard lock(mutex_);
  return infoError_;
}

std::optional<Json> Bundle::infoValue(const std::string& key) const {
  // Only the value is copied, not the whole dictionary: the identifier and the versions are read
  // again and again (errors, tracking records, redemption requests).
  const fs::path root = resourcesRoot();
  std::lock_guard lock(mutex_);
  loadInfo(root);
  // loadInfo stores nothing but JSON objects, so a look-up by key is valid here.
  auto it = info_->find(key);
  if (it == info_->end()) return std::nullopt;
  return *it;
}

std::string Bundle::shortVersionString() const {
  auto v = infoValue("CFBundleShortVersionString");
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::string Bundle::buildVersion() const {
  auto v = infoValue("CFBundleVersion");
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::string Bundle::bundleIdentifier() const {
  auto v = infoValue("CFBundleIdentifier");
  if (v && v->is_string() && !v->get<std::string>().empty()) return v->get<std::string>();
  return processName();
}

bool Bundle::hasBackgroundModes() const {
  auto v = infoValue("UIBackgroundModes");
  return v && v->is_array() && !v->empty();
}

Result<std::shared_ptr<const StringsTable>> Bundle::sharedStringsTable(const std::string& table,
                                                                       const std::string& localization) const {
  // The newline keeps the two names apart; without it "a" + "bc" and "ab" + "c" would share an
  // entry.
  const std::string cacheKey = localization + "\n" + table;
  {
    std::lock_guard lock(mutex_);
    if (auto it = tables_.find(cacheKey); it != tables_.end()) return it->second;
    if (auto it = tableErrors_.find(cacheKey); it != tableErrors_.end()) return Error{it->second};
  }
  // Remembers the message so that later look-ups fail at once. It takes the mutex, so it must be
  // called without it.
  auto failed = [&](std::string message) -> Result<std::shared_ptr<const StringsTable>> {
    std::lock_guard lock(mutex_);
    tableErrors_.try_emplace(cacheKey, message);
    return Error{std::move(message)};
  };
  // The lock is released by now: pathForResource takes it again through resourcesRoot, and holding
  // it would deadlock.
  auto path = pathForResource(table, "strings", {}, localization);
  if (!path) return failed("no table " + table + ".strings for " + localization);
  auto loaded = StringsFile::load(*path);
  if (!loaded) return failed(loaded.error().message);
  auto shared = std::make_shared<const StringsTable>(std::move(*loaded));
  std::lock_guard lock(mutex_);
  // Two threads may load the same table at once. try_emplace keeps the first one stored, and both
  // callers get that one.
  return tables_.try_emplace(cacheKey, std::move(shared)).first->second;
}

Result<StringsTable> Bundle::stringsTable(const std::string& table, const std::string& localization) const {
  auto shared = sharedStringsTable(table, localization);
  if (!shared) return shared.error();
  // Copies the whole table; localizedString uses the shared one instead.
  return **shared;
}

std::string Bundle::localizedString(const std::string& key, const std::string& defaultValue,
                                    const std::string& table, const std::string& localization) const {
  auto strings = sharedStringsTable(table, localization);
  if (!strings) return defaultValue;
  auto it = (*strings)->find(key);
  return it == (*strings)->end() ? defaultValue : it->second;
}

Result<std::string> Bundle::readFile(const fs::path& path) { return Files::read(path); }

void Bundle::clearCaches() {
  std::lock_guard lock(mutex_);
  found_.reset();
  info_.reset();
  infoError_.reset();
  tables_.clear();
  tableErrors_.clear();
}

}  // namespace foundation
