#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"

// One record file: its path and what the file system says about it, read on first use and kept
// until reset().
class KXLogInfo {
 public:
  // The archive mark of a record file (an extended attribute with an empty value).
  static constexpr const char* kArchivedAttributeName = "tracking.log.archived";

  static std::shared_ptr<KXLogInfo> logFileWithPath(const std::string& filePath);
  explicit KXLogInfo(std::string filePath);

  const std::string& filePath() const { return filePath_; }
  std::string fileName();
  // Nothing when the file cannot be read.
  std::optional<foundation::FileAttributes> fileAttributes();
  std::optional<foundation::Date> creationDate();
  std::optional<foundation::Date> modificationDate();
  // A size of 0 is read again on every use.
  std::uint64_t fileSize();
  // Seconds from the creation date to now.
  double age();

  bool isArchived();
  void setIsArchived(bool archived);
  // The protection level recorded when the file was created, if any.
  std::optional<std::string> fileProtection();

  void reset();
  // Renames within the same folder; an existing file of that name is deleted first.
  bool renameFile(const std::string& newFileName);

  bool hasExtendedAttributeWithName(const std::string& name);
  bool addExtendedAttributeWithName(const std::string& name);
  bool removeExtendedAttributeWithName(const std::string& name);

  bool isEqual(const KXLogInfo& other) const { return filePath_ == other.filePath_; }
  // Newer first: true when `a` was created after `b`.
  static bool reverseCompareByCreationDate(KXLogInfo& a, KXLogInfo& b);
  static bool reverseCompareByModificationDate(KXLogInfo& a, KXLogInfo& b);

  foundation::Json description();

 private:
  std::string filePath_;
  std::optional<std::string> fileName_;
  std::optional<foundation::FileAttributes> attributes_;
};
