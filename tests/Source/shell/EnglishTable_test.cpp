#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/StringsFile.h"

namespace {

std::filesystem::path englishTable() {
  return foundation::Bundle::main().resourcesRoot() / "en.lproj" / "Localizable.strings";
}

std::vector<std::string> keysInFileOrder(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> keys;
  std::string line;
  const std::regex keyLine("^\"((?:[^\"\\\\]|\\\\.)*)\"\\s*=");
  std::smatch match;
  while (std::getline(in, line)) {
    if (std::regex_search(line, match, keyLine)) keys.push_back(match[1]);
  }
  return keys;
}

}  // namespace

TEST(EnglishTableTest, ParsesAndIsSortedByKeyWithoutDuplicates) {
  const auto table = foundation::StringsFile::load(englishTable());
  ASSERT_TRUE(table.ok()) << table.error().message;
  const auto keys = keysInFileOrder(englishTable());
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.size(), table.value().size()) << "a key is listed twice";
  for (std::size_t i = 1; i < keys.size(); ++i) {
    EXPECT_LT(keys[i - 1], keys[i]) << "out of order at " << keys[i];
  }
}

TEST(EnglishTableTest, EveryKeyLookedUpByLiteralHasAnEnglishText) {
  const auto table = foundation::StringsFile::load(englishTable());
  ASSERT_TRUE(table.ok());
  const auto sources = foundation::Bundle::main().resourcesRoot().parent_path() / "Source";
  ASSERT_TRUE(std::filesystem::exists(sources));
  const std::regex lookup("KVLocalized(?:String|Format)\\(\"([a-z0-9_]+)\"\\s*[,)]");
  std::set<std::string> missing;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sources)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string body = text.str();
    for (auto it = std::sregex_iterator(body.begin(), body.end(), lookup); it != std::sregex_iterator(); ++it) {
      const std::string key = (*it)[1];
      if (!table.value().count(key)) missing.insert(key);
    }
  }
  std::string list;
  for (const auto& key : missing) list += key + " ";
  EXPECT_TRUE(missing.empty()) << "no English text for: " << list;
}
