#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/ChildProcess.h"

namespace fs = std::filesystem;
using foundation::Keychain;
using foundation::Secret;

namespace {

std::string keychainFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned keychainModeOf(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

class KeychainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Keychain::resetStandardForTesting();
    Keychain::standard().removeAll();
    foundation::UserDefaults::resetStandardForTesting();
    foundation::Log::setSink([this](foundation::LogLevel, const std::string& line) { lines_.push_back(line); });
  }
  void TearDown() override {
    Keychain::standard().setFailWrites(false);
    Keychain::standard().setFailWritesAfter(std::nullopt);
    foundation::Log::resetSink();
  }
  std::vector<std::string> lines_;
};


TEST_F(KeychainTest, SecretFileIsPrivateAndApartFromTheDefaults) {
  auto& keychain = Keychain::standard();
  ASSERT_TRUE(keychain.set("access_token", Secret("tok-123")));
  const fs::path file = keychain.filePath();
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(keychainModeOf(file), 0600u);
  EXPECT_EQ(keychainModeOf(file.parent_path()), 0700u);
  const fs::path defaults = foundation::UserDefaults::standard().filePath();
  EXPECT_NE(file, defaults);
  EXPECT_NE(file.parent_path(), defaults.parent_path());
  foundation::UserDefaults::standard().setString("unrelated", "x");
  ASSERT_TRUE(foundation::UserDefaults::standard().synchronize());
  EXPECT_EQ(keychainFileText(defaults).find("tok-123"), std::string::npos);
}

TEST_F(KeychainTest, SetGetRemoveAndRemoveAllSurviveReopening) {
  auto& keychain = Keychain::standard();
  keychain.set("a", Secret("1"));
  keychain.set("b", Secret("2"));
  keychain.set("a", Secret("3"));
  Keychain reopened("com.kolvane.merchant", keychain.filePath());
  EXPECT_EQ(reopened.get("a"), Secret("3"));
  EXPECT_EQ(reopened.get("b"), Secret("2"));
  EXPECT_FALSE(reopened.get("c"));

  ASSERT_TRUE(keychain.remove("a"));
  EXPECT_TRUE(keychain.remove("never-set"));
  EXPECT_FALSE(Keychain("x", keychain.filePath()).get("a"));
  ASSERT_TRUE(keychain.removeAll());
  EXPECT_FALSE(Keychain("x", keychain.filePath()).get("b"));
}

TEST_F(KeychainTest, ARefusedWriteIsReportedAndChangesNothing) {
  auto& keychain = Keychain::standard();
  ASSERT_TRUE(keychain.set("password", Secret("old-secret")));
  const std::string before = keychainFileText(keychain.filePath());

  keychain.setFailWrites(true);
  auto result = keychain.set("password", Secret("new-secret"));
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(keychain.remove("password").ok());
  EXPECT_FALSE(keychain.removeAll().ok());
  EXPECT_EQ(keychain.get("password"), Secret("old-secret"));
  EXPECT_EQ(keychainFileText(keychain.filePath()), before);
  // Never falls back into the user defaults, and no value reaches the log.
  EXPECT_EQ(keychainFileText(foundation::UserDefaults::standard().filePath()).find("new-secret"), std::string::npos);
  for (const auto& line : lines_) {
    EXPECT_EQ(line.find("new-secret"), std::string::npos);
    EXPECT_EQ(line.find("old-secret"), std::string::npos);
  }
}

TEST_F(KeychainTest, LoosePermissionsAreTightenedAtStart) {
  const fs::path folder = fs::path(foundation::UserDefaults::settingsDirectory()) / "case-loose" / "secrets";
  fs::remove_all(folder.parent_path());
  fs::create_directories(folder);
  const fs::path file = folder / "store.json";
  std::ofstream(file) << R"({"password": "s3cret"})";
  ::chmod(folder.c_str(), 0777);
  ::chmod(file.c_str(), 0666);
  Keychain keychain("store", file);
  EXPECT_EQ(keychainModeOf(folder), 0700u);
  EXPECT_EQ(keychainModeOf(file), 0600u);
  EXPECT_EQ(keychain.get("password"), Secret("s3cret"));
}

TEST_F(KeychainTest, AnUnreadableStoreIsMovedAsideNeverOverwritten) {
  const fs::path folder = fs::path(foundation::UserDefaults::settingsDirectory()) / "case-damaged" / "secrets";
  fs::remove_all(folder.parent_path());
  fs::create_directories(folder);
  const fs::path file = folder / "store.json";
  const std::string damaged = R"({"kUserTokenStoreKey": "tok-cut-sh)";
  std::ofstream(file) << damaged;
  lines_.clear();
  Keychain keychain("store", file);
  EXPECT_FALSE(keychain.get("kUserTokenStoreKey"));
  EXPECT_EQ(keychainFileText(folder / "store.json.corrupt"), damaged);
  EXPECT_EQ(keychainModeOf(folder / "store.json.corrupt"), 0600u);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(lines_[0].find("moved aside to"), std::string::npos) << lines_[0];
  EXPECT_EQ(lines_[0].find("tok-cut"), std::string::npos);  // never the contents
  ASSERT_TRUE(keychain.set("kUserTokenStoreKey", Secret("new")));
  EXPECT_EQ(keychainFileText(folder / "store.json.corrupt"), damaged);
}

// A pipe, a link to an endless device or a 300 MB file in the store's place: refused unread,
// moved aside, and the store starts empty.
TEST_F(KeychainTest, APipeADeviceOrAHugeFileInTheStoresPlaceIsRefusedUnread) {
  const fs::path folder = fs::path(foundation::UserDefaults::settingsDirectory()) / "case-hostile" / "secrets";
  const fs::path file = folder / "store.json";
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    fs::remove_all(folder.parent_path());
    fs::create_directories(folder);
    if (kind == 0) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else if (kind == 1) {
      fs::create_symlink("/dev/zero", file);
    } else {
      std::ofstream(file) << "{";
      fs::resize_file(file, 300u << 20);
    }
    lines_.clear();
    Keychain keychain("store", file);
    EXPECT_FALSE(keychain.get("kUserTokenStoreKey"));
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find("moved aside to"), std::string::npos) << lines_[0];
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder / "store.json.corrupt")));
    ASSERT_TRUE(keychain.set("kUserTokenStoreKey", Secret("new")));
    EXPECT_EQ(Keychain("store", file).get("kUserTokenStoreKey")->reveal(), "new");
  }
}

// A process id that no process has now: a child that has ended and been waited for.
pid_t endedProcess() {
  auto child = ChildProcess::start([](const ChildProcess::Parent&) { return 0; });
  EXPECT_TRUE(child.waitEnd(ChildProcess::kWaitSeconds, "a child that ends at once"));
  return child.pid();
}

// A kill in the middle of a write leaves a whole copy of the store beside it; the next start
// removes what ended processes left (a running process's write is left alone), so a later
// logout leaves no old secret on disk.
TEST_F(KeychainTest, WritesLeftOverByEndedProcessesAreRemovedAtStart) {
  const fs::path folder = fs::path(foundation::UserDefaults::settingsDirectory()) / "case-leftover" / "secrets";
  fs::remove_all(folder.parent_path());
  fs::create_directories(folder);
  const fs::path file = folder / "store.json";
  std::ofstream(file) << R"({"kUserTokenStoreKey": "current"})";
  const std::string dead = ".store.json.tmp." + std::to_string(endedProcess()) + ".3";
  const std::string alive = ".store.json.tmp." + std::to_string(::getppid()) + ".0";
  for (const auto& name : {dead, alive, std::string(".other.json.tmp.1.0")}) {
    std::ofstream(folder / name) << R"({"kUserTokenStoreKey": "old-token"})";
  }
  Keychain keychain("store", file);
  EXPECT_FALSE(fs::exists(folder / dead));
  EXPECT_TRUE(fs::exists(folder / alive)) << "another process may still be writing it";
  EXPECT_TRUE(fs::exists(folder / ".other.json.tmp.1.0")) << "not this store's";
  EXPECT_EQ(keychain.get("kUserTokenStoreKey"), Secret("current"));

  // The settings file's writer does the same for its own leftovers.
  const fs::path settings = folder.parent_path() / "settings.json";
  const std::string deadSettings = ".settings.json.tmp." + std::to_string(endedProcess()) + ".0";
  std::ofstream(folder.parent_path() / deadSettings) << R"({"merchant": "old"})";
  foundation::UserDefaults defaults("case", settings);
  EXPECT_FALSE(fs::exists(folder.parent_path() / deadSettings));
}

// Permissions are only ever narrowed: a store or folder the user made read-only stays so, and
// group or other access is taken away.
TEST_F(KeychainTest, PermissionsAreNarrowedNeverWidened) {
  const struct {
    unsigned folder, file, folderAfter, fileAfter;
  } cases[] = {{0500, 0400, 0500, 0400}, {0750, 0640, 0700, 0600}, {0711, 0604, 0700, 0600}};
  for (const auto& c : cases) {
    const fs::path folder = fs::path(foundation::UserDefaults::settingsDirectory()) / "case-narrow" / "secrets";
    if (fs::exists(folder)) ::chmod(folder.c_str(), 0700);
    fs::remove_all(folder.parent_path());
    fs::create_directories(folder);
    const fs::path file = folder / "store.json";
    std::ofstream(file) << R"({"password": "s3cret"})";
    ::chmod(file.c_str(), c.file);
    ::chmod(folder.c_str(), c.folder);
    Keychain keychain("store", file);
    EXPECT_EQ(keychainModeOf(folder), c.folderAfter) << std::oct << c.folder;
    EXPECT_EQ(keychainModeOf(file), c.fileAfter) << std::oct << c.file;
    EXPECT_EQ(keychain.get("password"), Secret("s3cret"));
    // A write (refused in a read-only folder, unless the user is root) keeps the narrowed modes.
    (void)keychain.set("password", Secret("next"));
    EXPECT_EQ(keychainModeOf(file), c.fileAfter);
    EXPECT_EQ(keychainModeOf(folder), c.folderAfter);
    ::chmod(folder.c_str(), 0700);
  }
}

// Several keys leave in one write of the store: refused, every one stays on disk; done, none
// does, and the others stay. Keys none of which is there write nothing. The test hook lets the
// first N writes through and refuses the rest, as a process killed after N writes leaves the disk.
TEST_F(KeychainTest, SeveralKeysLeaveInOneWriteOrNotAtAll) {
  auto& keychain = Keychain::standard();
  const std::vector<std::string> login = {"token", "name", "password"};
  for (const auto& key : login) ASSERT_TRUE(keychain.set(key, Secret("s-" + key)));
  ASSERT_TRUE(keychain.set("record", Secret("kept")));
  const std::string before = keychainFileText(keychain.filePath());

  keychain.setFailWritesAfter(0);
  EXPECT_FALSE(keychain.removeKeys(login).ok());
  EXPECT_EQ(keychainFileText(keychain.filePath()), before);
  for (const auto& key : login) EXPECT_EQ(keychain.get(key), Secret("s-" + key)) << key;

  keychain.setFailWritesAfter(1);
  EXPECT_TRUE(keychain.removeKeys(login).ok());
  EXPECT_FALSE(keychain.set("after", Secret("x")).ok()) << "the write after the first is refused";
  const Keychain disk("x", keychain.filePath());
  for (const auto& key : login) {
    EXPECT_FALSE(keychain.get(key)) << key;
    EXPECT_FALSE(disk.get(key)) << key;
  }
  EXPECT_EQ(disk.get("record"), Secret("kept"));
  EXPECT_FALSE(disk.get("after"));

  // Nothing to remove: no write, so none to refuse.
  EXPECT_TRUE(keychain.removeKeys({"token", "never-set"}).ok());
  keychain.setFailWritesAfter(std::nullopt);
  EXPECT_TRUE(keychain.set("after", Secret("x")).ok());
}

}  // namespace
