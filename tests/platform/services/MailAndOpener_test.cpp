// The mail composer's outbox and the desktop opener's scheme rule.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>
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

// The mail program takes a link's attachment and copy fields too: only the addresses, the
// subject and the body reach it. A stand-in mail program on the path records what it was given.
TEST(DesktopOpenerTest, MailLinksReachTheMailProgramWithAddressSubjectAndBodyOnly) {
  char pattern[] = "/tmp/mc-opener-XXXXXX";
  ASSERT_TRUE(::mkdtemp(pattern));
  const std::filesystem::path dir = pattern;
  const auto program = dir / "xdg-email";
  {
    std::ofstream script(program);
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (dir / "given").string() << "'\n";
  }
  ::chmod(program.c_str(), 0700);
  const std::string previousPath = ::getenv("PATH") ? ::getenv("PATH") : "";
  ::setenv("PATH", (dir.string() + ":" + previousPath).c_str(), 1);
  const std::pair<const char*, const char*> cases[] = {
      {"mailto:a@example.invalid?attach=/etc/passwd", "mailto:a@example.invalid"},
      {"mailto:a@example.invalid?subject=Hi%20there&ATTACH=/etc/passwd&cc=b@example.invalid&body=Text",
       "mailto:a@example.invalid?subject=Hi%20there&body=Text"},
      {"MAILTO:a@example.invalid?%61ttach=~/.ssh/id_rsa&attachment=/etc/shadow&bcc=c@x&subject=1&subject=2",
       "mailto:a@example.invalid?subject=1"},
  };
  for (const auto& [url, expected] : cases) {
    EXPECT_EQ(DesktopOpener::mailLink(url), std::optional<std::string>(expected)) << url;
    EXPECT_TRUE(DesktopOpener::open(url)) << url;
  }
  EXPECT_FALSE(DesktopOpener::open("mailto:a@example.invalid%3Fattach=/etc/passwd"));
  ::setenv("PATH", previousPath.c_str(), 1);
  // The programs were not waited for: wait for their lines.
  std::string given;
  for (int tries = 0; tries < 500; ++tries) {
    std::ifstream in(dir / "given");
    std::stringstream read;
    read << in.rdbuf();
    given = read.str();
    if (std::count(given.begin(), given.end(), '\n') == 3) break;
    ::usleep(10000);
  }
  // The three programs ran side by side: their lines may come in any order.
  std::vector<std::string> lines, expected;
  std::istringstream split(given);
  for (std::string line; std::getline(split, line);) lines.push_back(line);
  for (const auto& c : cases) expected.emplace_back(c.second);
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(given.find("passwd"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
