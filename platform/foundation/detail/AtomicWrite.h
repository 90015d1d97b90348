#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"

namespace foundation::detail {

// Writes `bytes` to a temporary file beside `path`, flushes and fsyncs it, renames it over
// `path` and (with `syncFolder`) fsyncs the folder. With `failAfterBytes`, the write stops after
// that many bytes and fails as a full disk would (the temporary file is removed, `path` is
// untouched).
Status writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode,
                           std::optional<std::size_t> failAfterBytes = std::nullopt, bool syncFolder = true);

// Writes `replacement` over the bytes at `offset` of the existing file at `path`, in place: it
// needs no room on the disk, so it works where a whole new file does not (a full disk). The bytes
// there must be `expected` (same length), else nothing is written; flushed and fsynced.
Status overwriteInPlace(const std::filesystem::path& path, std::uint64_t offset, std::string_view expected,
                        std::string_view replacement);

// Renames an unreadable file to "<path><suffix>" (then "<path><suffix>.2" ... when taken), so
// that starting afresh overwrites nothing; answers the new path.
Result<std::filesystem::path> moveAside(const std::filesystem::path& path, const std::string& suffix);

// Removes the temporary files that writes of `path` left behind in processes that are gone
// (a kill in the middle of a write), which may hold a whole earlier copy of the contents.
void removeLeftoverTemporaries(const std::filesystem::path& path);

// Takes away the permission bits outside `keep` (0700: group and other), never adding one; a
// symbolic link in the path's place is left alone.
void narrowPermissions(const std::filesystem::path& path, unsigned keep);

// `mode` without the bits the file at `path` does not have now (`mode` when there is none).
unsigned narrowedMode(const std::filesystem::path& path, unsigned mode);

}  // namespace foundation::detail
