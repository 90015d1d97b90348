// The mail composer's outbox and the desktop opener's scheme rule.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/UserDefaults.h"
#include "platform/services/DesktopOpener.h"
#include "platform/services/MailComposer.h"

namespace {

using services::DesktopOpener;
using services::MailComposer;

class MailComposerOutboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mc-mail-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    dir_ = pattern;
    previous_ = foundation::UserDefaults::settingsDirectory();
    foundation::UserDefaults::setSettingsDirectory(dir_);
    MailComposer::shared().reset();
  }
  void TearDown() override {
    MailComposer::shared().reset();
    foundation::UserDefaults::setSettingsDirectory(previous_);
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

TEST_F(MailComposerOutboxTest, SendingWritesOneMessageFileAndHandsOnAMailtoLink) {
  std::vector<std::string> handed;
  MailComposer::shared().setDesktopHandoff([&](const std::string& url) { handed.push_back(url); });
  EXPECT_TRUE(MailComposer::shared().canSendMail());
  auto written = MailComposer::shared().send({"support@example.invalid", "Hi", "Line one\nLine two"});
  ASSERT_TRUE(written.ok()) << written.error().message;
  EXPECT_EQ(written->parent_path(), dir_ / "outbox");
  EXPECT_EQ(written->extension(), ".eml");
  std::ifstream in(*written, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().rfind("To: support@example.invalid\r\nSubject: Hi\r\nDate: ", 0), 0u);
  EXPECT_NE(text.str().find("\r\n\r\nLine one\r\nLine two\r\n"), std::string::npos);
  EXPECT_EQ(handed, std::vector<std::string>{"mailto:support%40example.invalid?subject=Hi&body=Line%20one%0ALine%20two"});
  // Only the message is left in the outbox, no temporary file.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "outbox")) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
}

TEST_F(MailComposerOutboxTest, AnOutboxThatCannotBeWrittenCannotSendAndSendingFails) {
  std::ofstream(dir_ / "outbox") << "not a folder";
  bool handed = false;
  MailComposer::shared().setDesktopHandoff([&](const std::string&) { handed = true; });
  EXPECT_FALSE(MailComposer::shared().canSendMail());
  EXPECT_FALSE(MailComposer::shared().send({"support@example.invalid", "Hi", "x"}).ok());
  EXPECT_FALSE(MailComposer::shared().send({"", "Hi", "x"}).ok());
  EXPECT_FALSE(handed);
}

TEST(DesktopOpenerTest, OnlyHttpsAndMailLinksLeaveForTheDesktop) {
  const std::pair<const char*, bool> cases[] = {
      {"https://www.example.org/terms", true}, {"HTTPS://www.example.org/", true},
      {"mailto:a@example.invalid", true},       {"http://www.example.org/", false},
      {"javascript:alert(1)", false},          {"file:///etc/passwd", false},
      {"--help", false},                       {"https://x.example/\n--flag", false},
      {"", false}};
  for (const auto& [url, allowed] : cases) EXPECT_EQ(DesktopOpener::isAllowed(url), allowed) << url;
  EXPECT_FALSE(DesktopOpener::open("file:///etc/passwd"));
}

}  // namespace
