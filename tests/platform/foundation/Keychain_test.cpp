#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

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
    foundation::Log::resetSink();
  }
  std::vector<std::string> lines_;
};

}  // namespace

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
