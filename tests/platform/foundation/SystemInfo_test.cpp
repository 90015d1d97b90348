// The system's name and version as a person reads them: the distribution's os-release file, else
// the kernel's own.

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/foundation/SystemInfo.h"
#include "platform/foundation/Uuid.h"

namespace {

using foundation::SystemInfo;

TEST(SystemInfoTest, TheReleaseNameIsThePrettyNameElseTheNameAndVersion) {
  struct Case {
    const char* text;
    std::optional<std::string> name;
  } cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"NAME=Fedora\nVERSION_ID=40\n", "Fedora 40"},
      {"NAME='Arch Linux'\n", "Arch Linux"},
      {"# a comment\r\nPRETTY_NAME=\"Say \\\"hi\\\" OS\"\r\n", "Say \"hi\" OS"},
      // An empty pretty name, or one that would break its line, is not a name.
      {"PRETTY_NAME=\"\"\nNAME=Alpine\nVERSION_ID=3.20\n", "Alpine 3.20"},
      {"PRETTY_NAME=\"a\tb\"\nNAME=Alpine\n", "Alpine"},
      {"VERSION_ID=12\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SystemInfo::releaseName(c.text), c.name);
  }
}

TEST(SystemInfoTest, TheVersionComesFromTheOsReleaseFileElseTheKernel) {
  struct utsname kernel {};
  ASSERT_EQ(::uname(&kernel), 0);
  EXPECT_EQ(SystemInfo::systemName(), kernel.sysname);
  const auto folder = std::filesystem::temp_directory_path() / ("system-info-" + foundation::Uuid::random().string());
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "os-release") << "PRETTY_NAME=\"Testix 7\"\n";
  SystemInfo::setOsReleasePathForTesting(folder / "os-release");
  EXPECT_EQ(SystemInfo::systemVersion(), "Testix 7");
  // No file there, or a folder in its place: the kernel's name and release.
  const std::string kernelVersion = std::string(kernel.sysname) + " " + kernel.release;
  SystemInfo::setOsReleasePathForTesting(folder / "missing");
  EXPECT_EQ(SystemInfo::systemVersion(), kernelVersion);
  SystemInfo::setOsReleasePathForTesting(folder);
  EXPECT_EQ(SystemInfo::systemVersion(), kernelVersion);
  SystemInfo::setOsReleasePathForTesting({});
  std::filesystem::remove_all(folder);
}

}  // namespace
