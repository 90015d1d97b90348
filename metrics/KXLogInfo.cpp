/*
 * Describes one record file by its path: name, dates and size are read on first use and cached,
 * while marks such as "archived" are extended attributes looked up on the file at each call.
 * Because reading fills the cache, even the getters and comparisons take non-const objects, and
 * nothing here locks, so an object shared between threads needs a lock of its owner's. After a
 * rename the cache is dropped and the path replaced.
 */
#include "metrics/KXLogInfo.h"

#include <filesystem>

#include "metrics/KXFileProtection.h"
#include "metrics/KXLogFileManager.h"
#include "metrics/KXMetricsDebug.h"

namespace {

// Linux lets ordinary programs set extended attributes on files in the "user." namespace, so each
// mark's name gets that prefix here and callers pass it without.
std::string attributeName(const std::string& name) { return "user." + name; }

// The UTC minute a record file's name carries ("<app> yyyy-MM-dd HH-mm[ n].log").
std::optional<foundation::Date> minuteInName(const std::string& fileName) {
  static constexpr std::string_view kExtension = ".log";
  // Room for ".log" and the 16 characters of a minute; this also keeps the subtraction below from
  // wrapping.
  if (fileName.size() < kExtension.size() + 16) return std::nullopt;
  std::string stem = fileName.substr(0, fileName.size() - kExtension.size());
  if (fileName.compare(stem.size(), kExtension.size(), kExtension) != 0) return std::nullopt;
  // Drop an attempt number (" 2").
  const auto lastBlank = stem.rfind(' ');
  // Cuts a last part of one to five digits: the blank and the digits together may be 6 long. In
  // "app 2024-05-01 10-30 2" the " 2" goes; without it the last part is "10-30", whose dash keeps
  // it in place.
  if (lastBlank != std::string::npos && lastBlank + 1 < stem.size() &&
      stem.find_first_not_of("0123456789", lastBlank + 1) == std::string::npos && stem.size() - lastBlank <= 6) {
    stem.resize(lastBlank);
  }
  if (stem.size() < 16) return std::nullopt;
  // The minute is read from the end of the stem, so the application name need not be known.
  return KXLogFileManager::dateOfLogFileMinute(std::string_view(stem).substr(stem.size() - 16));
}

}  // namespace

std::shared_ptr<KXLogInfo> KXLogInfo::logFileWithPath(const std::string& filePath) {
  return std::make_shared<KXLogInfo>(filePath);
}

KXLogInfo::KXLogInfo(std::string filePath) : filePath_(std::move(filePath)) {}

std::string KXLogInfo::fileName() {
  if (!fileName_) fileName_ = std::filesystem::path(filePath_).filename().string();
  return *fileName_;
}

// An empty file is read again at each call, since it is likely to grow; once a size above 0 has
// been read, that snapshot stays until reset, even if the file grows further. When a read fails,
// the earlier value is returned, or nothing if there was none.
std::optional<foundation::FileAttributes> KXLogInfo::fileAttributes() {
  if (!attributes_ || attributes_->size == 0) {
    auto read = foundation::Files::attributes(filePath_);
    if (!read.ok()) return attributes_;
    attributes_ = read.value();
  }
  return attributes_;
}

std::optional<foundation::Date> KXLogInfo::creationDate() {
  auto attributes = fileAttributes();
  // The fallback to the name also needs attributes, so a file that could never be read has no
  // date, even if its name carries one.
  if (!attributes) return std::nullopt;
  if (attributes->creationDate) return attributes->creationDate;
  // Without a birth time the name keeps when the file was made (to the minute; the attempt
  // number orders files of one minute).
  return minuteInName(fileName());
}

std::optional<foundation::Date> KXLogInfo::modificationDate() {
  auto attributes = fileAttributes();
  if (!attributes) return std::nullopt;
  return attributes->modificationDate;
}

// An unreadable file counts as 0 bytes, so it adds nothing to the manager's quota sum.
std::uint64_t KXLogInfo::fileSize() {
  auto attributes = fileAttributes();
  return attributes ? attributes->size : 0;
}

double KXLogInfo::age() {
  auto created = creationDate();
  // An unknown date gives age 0, so such a file looks new rather than expired.
  if (!created) return 0;
  return foundation::Date::now().timeIntervalSince(*created);
}

bool KXLogInfo::isArchived() { return hasExtendedAttributeWithName(kArchivedAttributeName); }

// A failure to set or clear the mark is logged but not returned; isArchived asks the file again
// and shows what holds.
void KXLogInfo::setIsArchived(bool archived) {
  if (archived) {
    addExtendedAttributeWithName(kArchivedAttributeName);
  } else {
    removeExtendedAttributeWithName(kArchivedAttributeName);
  }
}

// The first level found wins, in the order of kAllLevels, should a file carry several.
std::optional<std::string> KXLogInfo::fileProtection() {
  for (const char* level : KXFileProtection::kAllLevels) {
    if (hasExtendedAttributeWithName(KXFileProtection::attributeNameForLevel(level))) return std::string(level);
  }
  return std::nullopt;
}

void KXLogInfo::reset() {
  fileName_.reset();
  attributes_.reset();
}

// Renames within the same directory. The argument should be a bare name, since an absolute path
// would replace the directory when joined. On failure the object keeps describing the old path.
bool KXLogInfo::renameFile(const std::string& newFileName) {
  const auto target = std::filesystem::path(filePath_).parent_path() / newFileName;
  auto moved = foundation::Files::move(filePath_, target);
  if (!moved.ok()) {
    KXMetricsDebug::log("KXSpoorix -> Error renaming file (" + fileName() + "): " + moved.error().message);
    return false;
  }
  filePath_ = target.string();
  reset();
  return true;
}

bool KXLogInfo::hasExtendedAttributeWithName(const std::string& name) {
  return foundation::Files::hasExtendedAttribute(filePath_, attributeName(name));
}

bool KXLogInfo::addExtendedAttributeWithName(const std::string& name) {
  auto added = foundation::Files::addExtendedAttribute(filePath_, attributeName(name));
  if (!added.ok()) {
    KXMetricsDebug::log("KXSpoorix -> Error setting extended attribute on file (" + fileName() +
                        "): " + added.error().message);
  }
  return added.ok();
}

bool KXLogInfo::removeExtendedAttributeWithName(const std::string& name) {
  auto removed = foundation::Files::removeExtendedAttribute(filePath_, attributeName(name));
  if (!removed.ok()) {
    KXMetricsDebug::log("KXSpoorix -> Error removing extended attribute from file (" + fileName() +
                        "): " + removed.error().message);
  }
  return removed.ok();
}

// Newest first. A file without a date counts as the distant past and sorts last; two such files
// tie. The comparison must stay strict, as sorting requires that equal items are not ordered
// before each other.
bool KXLogInfo::reverseCompareByCreationDate(KXLogInfo& a, KXLogInfo& b) {
  const auto da = a.creationDate().value_or(foundation::Date::distantPast());
  const auto db = b.creationDate().value_or(foundation::Date::distantPast());
  return da > db;
}

bool KXLogInfo::reverseCompareByModificationDate(KXLogInfo& a, KXLogInfo& b) {
  const auto da = a.modificationDate().value_or(foundation::Date::distantPast());
  const auto db = b.modificationDate().value_or(foundation::Date::distantPast());
  return da > db;
}

foundation::Json KXLogInfo::description() {
  foundation::Json info = foundation::Json::object();
  info["filePath"] = filePath_;
  info["fileName"] = fileName();
  // The attribute entries and both dates are left out when the file cannot be read, while size and
  // age below are still present, as 0.
  if (auto attributes = fileAttributes()) {
    const auto created = creationDate();
    const std::string createdText = created ? created->description() : std::string("(null)");
    info["fileAttributes"] = {{"size", attributes->size},
                              {"creationDate", createdText},
                              {"modificationDate", attributes->modificationDate.description()}};
    info["creationDate"] = createdText;
    info["modificationDate"] = attributes->modificationDate.description();
  }
  info["fileSize"] = fileSize();
  info["age"] = age();
  info["isArchived"] = isArchived();
  return info;
}
