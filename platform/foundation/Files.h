#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Result.h"

namespace foundation {

struct FileAttributes {
  // The birth time where the filesystem keeps one; nothing otherwise (the change time moves with
  // every append, so it never stands in for it).
  std::optional<Date> creationDate;
  Date modificationDate;
  std::uint64_t size = 0;
  bool isDirectory = false;
};

// Files, folders and extended attributes. Errors are values.
class Files {
 public:
  // "$XDG_CACHE_HOME/<app>" (else "~/.cache/<app>"); looked up once per process.
  static std::filesystem::path cachesDirectory();
  // "$XDG_DATA_HOME/<app>/Documents" (else "~/.local/share/<app>/Documents").
  static std::filesystem::path documentsDirectory();
  // "$XDG_DATA_HOME/<app>" (else "~/.local/share/<app>").
  static std::filesystem::path dataDirectory();
  // Test hook: looks the folders up again from the environment.
  static void resetDirectoriesForTesting();

  // Creates the folder and its parents; new folders get `mode`. An existing folder is fine.
  static Status createDirectory(const std::filesystem::path& path, unsigned mode = 0700);
  // Names of the entries (not "." / ".."), sorted.
  static Result<std::vector<std::string>> contentsOfDirectory(const std::filesystem::path& path);
  // Looks for `relativePath` below `root` (any depth); the first hit in sorted order.
  static std::optional<std::filesystem::path> findRelativePath(const std::filesystem::path& root,
                                                               const std::filesystem::path& relativePath);
  static bool exists(const std::filesystem::path& path);
  static Result<FileAttributes> attributes(const std::filesystem::path& path);

  // Creates (or truncates) a file with `mode` and writes `bytes`.
  static Status createFile(const std::filesystem::path& path, std::string_view bytes,
                           unsigned mode = 0600);
  // Writes `bytes` through a temporary file, fsync and rename.
  static Status writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                                unsigned mode = 0600);
  // Appends at the end (creating the file 0600 if needed) and flushes; answers the offset
  // after the write.
  static Result<std::uint64_t> append(const std::filesystem::path& path, std::string_view bytes);
  // The whole file, uncached. Only a regular file is read (a pipe or a device in its place is
  // refused without waiting on it), and one larger than `maximumBytes` is refused.
  static constexpr std::size_t kDefaultMaximumReadBytes = 64u << 20;
  static Result<std::string> read(const std::filesystem::path& path,
                                  std::size_t maximumBytes = kDefaultMaximumReadBytes);
  // Removes a file or an empty folder; a missing path is an error.
  static Status remove(const std::filesystem::path& path);
  // Removes a folder with everything in it; a missing path is no error.
  static Status removeTree(const std::filesystem::path& path);
  // Renames; an existing destination is deleted first.
  static Status move(const std::filesystem::path& from, const std::filesystem::path& to);

  // The record mark of the tracking log files.
  static constexpr const char* kArchivedAttribute = "user.tracking.log.archived";
  // Extended attributes (names begin with "user."). Where the filesystem refuses user attributes,
  // a hidden sidecar file "."<file name>"."<attribute>" beside the file keeps the mark (and its
  // value as the sidecar's bytes); move() carries every mark of a file along and remove() removes
  // them with it. Removing a missing mark is no failure.
  static bool hasExtendedAttribute(const std::filesystem::path& path, const std::string& name);
  static Status addExtendedAttribute(const std::filesystem::path& path, const std::string& name);
  static Status removeExtendedAttribute(const std::filesystem::path& path, const std::string& name);
  // An attribute with a (short) value; nothing when the file has no such attribute.
  static std::optional<std::string> extendedAttributeValue(const std::filesystem::path& path, const std::string& name);
  static Status setExtendedAttributeValue(const std::filesystem::path& path, const std::string& name,
                                          std::string_view value);
  // Removes the sidecar marks in `folder` whose file is gone; answers how many.
  static std::size_t removeOrphanedMarks(const std::filesystem::path& folder);
  // Test hook: behave as if the filesystem refused user attributes.
  static void setForceSidecarForTesting(bool force);
  // Test hook: behave as if the filesystem kept no birth time.
  static void setIgnoreBirthTimeForTesting(bool ignore);
};

}  // namespace foundation
