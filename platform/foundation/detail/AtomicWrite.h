#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/foundation/Result.h"

namespace foundation::detail {

// Writes `bytes` to a temporary file beside `path`, flushes and fsyncs it, renames it over
// `path` and fsyncs the folder. With `failAfterBytes`, the write stops after that many bytes and
// fails as a full disk would (the temporary file is removed, `path` is untouched).
Status writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode,
                           std::optional<std::size_t> failAfterBytes = std::nullopt);

}  // namespace foundation::detail
