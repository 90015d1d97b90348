#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/RunLoop.h"
#ifdef MC_HAVE_SANDBOX
#include "tests/support/SandboxFixture.h"
#endif

namespace {

// Every test process gets its own data and settings folders, so that nothing touches the user's.
void isolateFolders() {
  const auto base = std::filesystem::temp_directory_path() /
                    ("mc-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(base / "data");
  std::filesystem::create_directories(base / "cache");
  std::filesystem::create_directories(base / "settings");
  ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (base / "cache").c_str(), 1);
  ::setenv("MC_SETTINGS_DIR", (base / "settings").c_str(), 1);
}

}  // namespace

// Font configuration caches are made once per process by fontconfig (text measurement and
// rendering) and kept on purpose; the sanitizer build's leak checker stays strict otherwise.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  isolateFolders();
  foundation::RunLoop::main().adoptCurrentThreadAsMain();
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
#ifdef MC_HAVE_SANDBOX
  SandboxFixture::stopShared();
#endif
  return status;
}
