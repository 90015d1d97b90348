#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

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
  EXPECT_FALSE(LinkHandoff::handToRunningInstance(socket_, "https://merchant.example.invalid/merchant/center", 0.1))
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

// The first instance is paused while a second hands its link over: the second gives up and says
// the link was not taken, and the first, once it runs again, does not open it. A link handed over
// after that is taken as usual.
TEST_F(LinkHandoffTest, ALinkTheSecondStartGaveUpOnIsNeverOpened) {
  std::vector<std::string> received;
  ASSERT_TRUE(listener_.listen(socket_, [&received](const std::string& link) { received.push_back(link); }));
  // The main loop does not run while the hand-over waits: the first instance is paused.
  const bool taken = LinkHandoff::handToRunningInstance(socket_, "https://merchant.example.invalid/merchant/center/deals", 0.2);
  EXPECT_FALSE(taken);
  ASSERT_TRUE(foundation::RunLoop::main().runUntil([this] { return listener_.refusedPeers() == 1; }, 5));
  foundation::RunLoop::main().drain();
  EXPECT_TRUE(received.empty()) << "opened a link its sender was told was not taken";
  EXPECT_TRUE(handOver("https://merchant.example.invalid/merchant/center/payments"));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(received, (std::vector<std::string>{"https://merchant.example.invalid/merchant/center/payments"}));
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

// A peer that sends nothing, or its line a byte at a time, never holds the main loop: the loop
// takes both at once, a link handed over meanwhile is opened, the slow one's line is heard when
// it is whole, and the silent one is let go at its deadline.
TEST_F(LinkHandoffTest, SilentAndSlowPeersNeverHoldTheLoop) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  std::vector<std::string> received;
  ASSERT_TRUE(listener_.listen(socket_, [&received](const std::string& link) { received.push_back(link); }));
  const auto connectRaw = [this] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    return fd;
  };
  const int silent = connectRaw();
  const int slow = connectRaw();
  ASSERT_EQ(::send(slow, "merchant-companion://", 21, MSG_NOSIGNAL), 21);
  // One pass of the loop takes both peers and returns at once.
  const auto started = std::chrono::steady_clock::now();
  loop.runOnce(1.0);
  loop.runOnce(0.01);
  const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LT(pass, 0.25);
  EXPECT_EQ(listener_.waitingPeers(), 2u);

  EXPECT_TRUE(handOver("https://merchant.example.invalid/merchant/center/payments"));
  const std::string rest = "merchant/center/deals\n";
  for (char c : rest) {
    ASSERT_EQ(::send(slow, &c, 1, MSG_NOSIGNAL), 1);
    loop.runOnce(0.05);
  }
  char answer[8] = {};
  ASSERT_EQ(::recv(slow, answer, sizeof answer, 0), 3);
  EXPECT_EQ(std::string(answer), "ok\n");
  loop.drain();
  EXPECT_EQ(received, (std::vector<std::string>{"https://merchant.example.invalid/merchant/center/payments",
                                                 "merchant-companion://merchant/center/deals"}));
  EXPECT_EQ(listener_.waitingPeers(), 1u);

  // The silent one's time is up: let go, its connection closed.
  loop.advance(LinkHandoff::kPeerSeconds);
  EXPECT_EQ(listener_.waitingPeers(), 0u);
  EXPECT_EQ(::recv(silent, answer, sizeof answer, 0), 0);
  EXPECT_EQ(listener_.refusedPeers(), 1u);
  ::close(silent);
  ::close(slow);
}

// On a first start the settings folder does not exist yet: it is made (for this user only) and
// the socket listened on. One instance holds the folder; another is told so until it ends.
TEST_F(LinkHandoffTest, TheFirstStartMakesTheFolderAndOneInstanceHoldsIt) {
  const auto fresh = directory_ / "not-yet" / "settings";
  ASSERT_TRUE(listener_.listen(LinkHandoff::socketPath(fresh), {}));
  struct stat info {};
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  listener_.stop();

  auto first = LinkHandoff::claimInstance(fresh);
  EXPECT_TRUE(first.held());
  auto second = LinkHandoff::claimInstance(fresh);
  EXPECT_FALSE(second.held());
  EXPECT_TRUE(second.heldElsewhere());
  first = LinkHandoff::InstanceLock();
  EXPECT_TRUE(LinkHandoff::claimInstance(fresh).held());
  // Nobody listens: the hand-over gives up after the time it was given.
  EXPECT_FALSE(LinkHandoff::handToRunningInstance(LinkHandoff::socketPath(fresh), "merchant-companion://merchant/center", 0.1));
}

// A folder that cannot be held says why, in the words main() and the demo put in their one
// message. Another instance holding it is no failure of the folder.
TEST_F(LinkHandoffTest, AFolderThatCannotBeHeldSaysWhy) {
  std::ofstream(directory_ / "a-file") << "not a folder";
  std::filesystem::create_directories(directory_ / "lock-is-a-folder" / "merchant-app.lock");
  struct Case {
    std::filesystem::path folder;
    std::string failure;
  };
  const std::vector<Case> cases{
      {directory_ / "a-file", "it is not a folder"},
      {directory_ / "a-file" / "settings", "it cannot be made: Not a directory"},
      {directory_ / "lock-is-a-folder", "its lock file cannot be opened: Is a directory"},
  };
  ASSERT_EQ(LinkHandoff::lockPath(directory_ / "lock-is-a-folder").filename(), "merchant-app.lock");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.string());
    const auto claimed = LinkHandoff::claimInstance(c.folder);
    EXPECT_FALSE(claimed.held());
    EXPECT_FALSE(claimed.heldElsewhere());
    EXPECT_EQ(claimed.failure(), c.failure);
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(directory_ / "a-file"));

  auto first = LinkHandoff::claimInstance(directory_ / "held");
  ASSERT_TRUE(first.held());
  EXPECT_EQ(first.failure(), "");
  const auto second = LinkHandoff::claimInstance(directory_ / "held");
  EXPECT_TRUE(second.heldElsewhere());
  EXPECT_EQ(second.failure(), "");
}

}  // namespace
