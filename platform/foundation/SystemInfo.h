#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// What the machine runs, as a person names it (support messages): the kernel's system name and
// the distribution's name and version.
class SystemInfo {
 public:
  // uname's system name ("Linux"); "Linux" when uname cannot tell.
  static std::string systemName();
  // The distribution's PRETTY_NAME in os-release ("Debian GNU/Linux 12 (bookworm)"), else its NAME
  // and VERSION_ID, else the system name and the kernel's release.
  static std::string systemVersion();
  // The name an os-release text gives, as above; nothing when it gives none.
  static std::optional<std::string> releaseName(std::string_view osRelease);
  // Where the os-release file is read (tests); empty: /etc/os-release, else /usr/lib/os-release.
  static void setOsReleasePathForTesting(std::filesystem::path path);
};

}  // namespace foundation
