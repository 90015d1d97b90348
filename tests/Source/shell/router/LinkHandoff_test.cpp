#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>

#include "Source/shell/router/LinkHandoff.h"
#include "platform/foundation/RunLoop.h"

namespace {

class LinkHandoffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() / ("handoff-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
    socket_ = LinkHandoff::socketPath(directory_);
  }
  void TearDown() override {
    listener_.stop();
    foundation::RunLoop::main().reset();
    std::filesystem::remove_all(directory_);
  }
  // Hands the link over from another thread while the main loop serves the listener.
  bool handOver(const std::string& link) {
    auto sent = std::async(std::launch::async, [this, link] { return LinkHandoff::handToRunningInstance(socket_, link); });
    foundation::RunLoop::main().runUntil([&sent] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                         5);
    return sent.get();
  }
  std::filesystem::path directory_;
  std::filesystem::path socket_;
  LinkHandoff listener_;
};

TEST_F(LinkHandoffTest, ASecondInstanceHandsItsLinkToTheFirst) {
  EXPECT_FALSE(LinkHandoff::handToRunningInstance(socket_, "https://merchant.example.invalid/merchant/center"))
      << "nobody listens yet";
  std::vector<std::string> received;
  ASSERT_TRUE(listener_.listen(socket_, [&received](const std::string& link) { received.push_back(link); }));
  struct stat info {};
  ASSERT_EQ(::stat(socket_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(handOver("https://merchant.example.invalid/merchant/center/deals"));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(received, (std::vector<std::string>{"https://merchant.example.invalid/merchant/center/deals"}));
  // A text that is not a single line of printable characters is not sent at all.
  EXPECT_FALSE(LinkHandoff::handToRunningInstance(socket_, "https://x/\nrm -rf"));
  // A second listener does not take over a live socket.
  LinkHandoff second;
  EXPECT_FALSE(second.listen(socket_, {}));
  listener_.stop();
  EXPECT_FALSE(std::filesystem::exists(socket_));
}

TEST_F(LinkHandoffTest, ALinkFromAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  std::vector<std::string> received;
  ASSERT_TRUE(listener_.listen(socket_, [&received](const std::string& link) { received.push_back(link); }));
  // Open the way for the test only: the mode alone already keeps other users out.
  ::chmod(directory_.c_str(), 0755);
  ::chmod(socket_.c_str(), 0666);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::_exit(LinkHandoff::handToRunningInstance(socket_, "https://merchant.example.invalid/merchant/center") ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  foundation::RunLoop::main().runUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5);
  foundation::RunLoop::main().drain();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the link was not taken";
  EXPECT_EQ(listener_.refusedPeers(), 1u);
  EXPECT_TRUE(received.empty());
}

TEST_F(LinkHandoffTest, TheLinkArgumentIsTakenOutOfTheCommandLine) {
  std::vector<std::string> arguments{"--settings", "/tmp/x", "merchant-companion://merchant/center/deals", "--demo"};
  EXPECT_EQ(LinkHandoff::takeLink(arguments), "merchant-companion://merchant/center/deals");
  EXPECT_EQ(arguments, (std::vector<std::string>{"--settings", "/tmp/x", "--demo"}));
  EXPECT_EQ(LinkHandoff::takeLink(arguments), std::nullopt);
}

}  // namespace
