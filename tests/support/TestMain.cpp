#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#ifdef MC_HAVE_SANDBOX
#include "tests/support/SandboxFixture.h"
#endif

namespace {

std::filesystem::path testFolder() {
  return std::filesystem::temp_directory_path() / ("mc-test-" + std::to_string(::getpid()));
}

void removeTestFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(testFolder(), ignored);
}

// The folders of test processes that no longer run (killed, a test command stopped, a crash).
void removeFoldersOfEndedProcesses() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error)) {
    const std::string name = entry.path().filename().string();
    constexpr std::string_view kPrefix = "mc-test-";
    if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0) continue;
    const std::string digits = name.substr(kPrefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
    const auto pid = static_cast<pid_t>(std::stol(digits));
    if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// Every test process gets its own data and settings folders, so that nothing touches the user's.
// Process ids come round again: whatever an earlier process of the same id left is removed first,
// so no test starts with another one's settings. The folder goes at the process's end, after the
// objects made during the tests are destroyed (the settings save themselves then).
void isolateFolders() {
  removeFoldersOfEndedProcesses();
  const auto base = testFolder();
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
  std::atexit(removeTestFolder);
  std::filesystem::create_directories(base / "data");
  std::filesystem::create_directories(base / "cache");
  std::filesystem::create_directories(base / "settings");
  ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (base / "cache").c_str(), 1);
  ::setenv("MC_SETTINGS_DIR", (base / "settings").c_str(), 1);
}

// Amounts, counts and dates are expected in their US English forms whatever the language of the
// machine running the tests: the language the application takes from the environment (and every
// program a test starts inherits) is the neutral one, as on a machine with none set. A test of the
// application's own handling of a language sets its own.
void neutralLanguage() {
  for (const char* variable : {"LANGUAGE", "LC_MESSAGES", "LC_TIME", "LC_NUMERIC", "LC_MONETARY", "LC_CTYPE",
                               "LC_COLLATE"}) {
    ::unsetenv(variable);
  }
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::setenv("LANG", "C.UTF-8", 1);
}

// A death test's child (started again as this program) works in its parent's folders, which
// it inherits through the environment; its end (std::exit or _Exit) would leave folders of its own.
bool isDeathTestChild(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) return true;
  }
  return false;
}

// A test that ends with the log's sink still set (an assertion failed before the test reset it)
// does not take the tests after it down: lines go to standard error again after every test.
class ResetLogSinkAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { foundation::Log::resetSink(); }
};

}  // namespace

// Font configuration caches are made once per process by fontconfig (text measurement and
// rendering) and kept on purpose; the sanitizer build's leak checker stays strict otherwise.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  neutralLanguage();
  if (!isDeathTestChild(argc, argv)) isolateFolders();
  foundation::RunLoop::main().adoptCurrentThreadAsMain();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetLogSinkAfterEachTest);
  const int status = RUN_ALL_TESTS();
#ifdef MC_HAVE_SANDBOX
  SandboxFixture::stopShared();
#endif
  return status;
}
