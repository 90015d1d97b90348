#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/net/TrustStore.h"

namespace {

// A CA file that cannot be used says why in words that lead to the fix: a folder is called a
// folder, not a file without certificates.
TEST(TrustStoreTest, AnUnusableCAFileSaysWhy) {
  const auto scratch = std::filesystem::temp_directory_path() / ("mc-trust-store-" + std::to_string(::getpid()));
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch / "folder");
  std::ofstream(scratch / "empty.pem") << "";
  std::ofstream(scratch / "text.pem") << "not a certificate\n";
  struct Case {
    std::filesystem::path path;
    std::string message;
  };
  const std::vector<Case> cases{
      {scratch / "folder", "the CA file " + (scratch / "folder").string() + " is a folder, not a certificate file (PEM)"},
      {scratch / "missing.pem", "cannot read the CA file " + (scratch / "missing.pem").string()},
      {scratch / "empty.pem", "no certificate in the CA file " + (scratch / "empty.pem").string()},
      {scratch / "text.pem", "no certificate in the CA file " + (scratch / "text.pem").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    auto made = net::TrustStore::make(c.path);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().message, c.message);
  }
  std::filesystem::remove_all(scratch);
}

}  // namespace
