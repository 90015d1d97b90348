#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/foundation/Result.h"

namespace net {

class TrustStore;

// Which certificate authorities the HTTP client trusts: the system's roots, plus the ones of an
// optional CA file from the configuration (the sandbox's, in tests and the demo run). Peer
// certificates and host names are always verified; nothing here or elsewhere turns that off.
class TrustPolicy {
 public:
  // Applies to connections opened from now on. A file that cannot be read or holds no
  // certificate is refused and changes nothing. Nothing: the system's roots only.
  static foundation::Status setAdditionalCAFile(const std::optional<std::filesystem::path>& path);
  static std::optional<std::filesystem::path> additionalCAFile();

  // The store that new connections use; null while only the system's roots are trusted.
  static std::shared_ptr<const TrustStore> currentStore();
};

}  // namespace net
