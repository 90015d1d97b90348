#include "metrics/KXLogInfo.h"

#include <filesystem>

#include "metrics/KXFileProtection.h"
#include "metrics/KXMetricsDebug.h"

namespace {
std::string attributeName(const std::string& name) { return "user." + name; }
}  // namespace

std::shared_ptr<KXLogInfo> KXLogInfo::logFileWithPath(const std::string& filePath) {
  return std::make_shared<KXLogInfo>(filePath);
}

KXLogInfo::KXLogInfo(std::string filePath) : filePath_(std::move(filePath)) {}

std::string KXLogInfo::fileName() {
  if (!fileName_) fileName_ = std::filesystem::path(filePath_).filename().string();
  return *fileName_;
}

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
  if (!attributes) return std::nullopt;
  return attributes->creationDate;
}

std::optional<foundation::Date> KXLogInfo::modificationDate() {
  auto attributes = fileAttributes();
  if (!attributes) return std::nullopt;
  return attributes->modificationDate;
}

std::uint64_t KXLogInfo::fileSize() {
  auto attributes = fileAttributes();
  return attributes ? attributes->size : 0;
}

double KXLogInfo::age() {
  auto created = creationDate();
  if (!created) return 0;
  return foundation::Date::now().timeIntervalSince(*created);
}

bool KXLogInfo::isArchived() { return hasExtendedAttributeWithName(kArchivedAttributeName); }

void KXLogInfo::setIsArchived(bool archived) {
  if (archived) {
    addExtendedAttributeWithName(kArchivedAttributeName);
  } else {
    removeExtendedAttributeWithName(kArchivedAttributeName);
  }
}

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
  if (auto attributes = fileAttributes()) {
    info["fileAttributes"] = {{"size", attributes->size},
                              {"creationDate", attributes->creationDate.description()},
                              {"modificationDate", attributes->modificationDate.description()}};
    info["creationDate"] = attributes->creationDate.description();
    info["modificationDate"] = attributes->modificationDate.description();
  }
  info["fileSize"] = fileSize();
  info["age"] = age();
  info["isArchived"] = isArchived();
  return info;
}
