#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/foundation/ProgramCode.h"

namespace {

struct Residency {
  long sizeKb = 0;
  long residentKb = 0;
};

// The executable's code mappings as the kernel reports them: their size and how much of it is in
// this process's page tables.
Residency executableCode() {
  const std::string exe = std::filesystem::canonical("/proc/self/exe").string();
  std::ifstream smaps("/proc/self/smaps");
  Residency r;
  bool inCode = false;
  for (std::string line; std::getline(smaps, line);) {
    std::istringstream fields(line);
    std::string first, second;
    fields >> first >> second;
    if (first.find('-') != std::string::npos && second.size() == 4) {  // "start-end perms offset dev inode path"
      std::string offset, device, inode, path;
      fields >> offset >> device >> inode >> path;
      inCode = path == exe && second[2] == 'x';
    } else if (inCode && first == "Size:") {
      r.sizeKb += std::stol(second);
    } else if (inCode && first == "Rss:") {
      r.residentKb += std::stol(second);
    }
  }
  return r;
}

TEST(ProgramCodeTest, MapsAllOfTheExecutablesCodeAtOnce) {
  const Residency before = executableCode();
  ASSERT_GT(before.sizeKb, 0) << "the executable's code mapping was not found";
  // A test binary touches a small part of its code; the rest is only mapped on demand.
  EXPECT_LT(before.residentKb, before.sizeKb);
  if (!foundation::mapProgramCode()) GTEST_SKIP() << "this kernel cannot populate mappings (Linux 5.14 or later can)";
  const Residency after = executableCode();
  EXPECT_EQ(after.residentKb, after.sizeKb);
}

}  // namespace
