#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Source/shell/router/LinkHandoff.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/ChildProcess.h"

namespace {

// A wait on another thread or process (a start handing its link over, the kernel's sockets):
// what a loaded 2-CPU machine may take for what comes at once on a quiet one.
constexpr double kPeerWait = 60;
// A start's time limit runs on the kernel's real clock, which a test cannot drive: the time a start
// took is what it waited plus what a busy machine delayed it, most of a second at times. So a test
// shows that a start waited (most of its limit) and that it ended before this mark, many times
// its short limits: what still waits then would wait for ever.
constexpr double kHung = 5;

// The settings folder's path is far longer than a socket's may be (107 bytes); the sockets go to
// a runtime folder of the test's own ($XDG_RUNTIME_DIR), whatever the machine's session has.
class LinkHandoffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) savedRuntime_ = runtime;
    root_ = std::filesystem::temp_directory_path() / ("handoff-" + std::to_string(::getpid()));
    runtime_ = root_ / "runtime";
    std::filesystem::create_directories(runtime_);
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    directory_ = root_ / std::string(120, 's') / std::string(120, 'e') / "settings";
    std::filesystem::create_directories(directory_);
    socket_ = LinkHandoff::socketPath(directory_);
  }
  void TearDown() override {
    listener_.stop();
    foundation::RunLoop::main().reset();
    if (savedRuntime_) {
      ::setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::filesystem::remove_all(root_);
  }
  // Hands the link over from another thread while the main loop serves the listener.
  bool handOver(const std::string& link) {
    auto sent = std::async(std::launch::async, [this, link] { return LinkHandoff::handToRunningInstance(socket_, link); });
    foundation::RunLoop::main().runUntil([&sent] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                         kPeerWait);
    return sent.get();
  }
  std::optional<std::string> savedRuntime_;
  std::filesystem::path root_;
  std::filesystem::path runtime_;
  std::filesystem::path directory_;
  std::filesystem::path socket_;
  LinkHandoff listener_;
};

TEST_F(LinkHandoffTest, ASecondInstanceHandsItsLinkToTheFirst) {
  ASSERT_GT(directory_.string().size(), 200u);
  EXPECT_EQ(socket_.parent_path(), runtime_ / "merchant-app");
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
  ASSERT_TRUE(foundation::RunLoop::main().runUntil([this] { return listener_.refusedPeers() == 1; }, kPeerWait));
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
  ::chmod(root_.c_str(), 0755);
  ::chmod(runtime_.c_str(), 0755);
  ::chmod(socket_.parent_path().c_str(), 0755);
  ::chmod(socket_.c_str(), 0666);
  auto other = ChildProcess::start([this](const ChildProcess::Parent&) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 3;
    // Nor does the other user's own hand-over try a folder of somebody else's: sent by hand.
    if (LinkHandoff::handToRunningInstance(socket_, "https://merchant.example.invalid/merchant/center", 0.1)) return 4;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return 5;
    const std::string line = "https://merchant.example.invalid/merchant/center\n";
    ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    char answer[4] = {};
    return ::recv(fd, answer, sizeof answer, 0) > 0 ? 0 : 1;
  });
  ASSERT_TRUE(other.started());
  // The main loop serves the listener meanwhile.
  ASSERT_TRUE(foundation::RunLoop::main().runUntil([&other] { return other.ended(); }, kPeerWait))
      << "the other user's start did not end within " << kPeerWait << " s";
  foundation::RunLoop::main().drain();
  EXPECT_EQ(other.exitCode(), 1) << "the link was not taken";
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
  // One pass of the loop takes both peers and returns without waiting out its second (a busy
  // machine may still take a while over it).
  const auto started = std::chrono::steady_clock::now();
  loop.runOnce(1.0);
  loop.runOnce(0.01);
  const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LT(pass, 0.9);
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

// On a first start neither the settings folder nor the sockets' folder exists yet: both are made
// for this user only. One instance holds the settings folder; another is told so until it ends.
TEST_F(LinkHandoffTest, TheFirstStartMakesTheFolderAndOneInstanceHoldsIt) {
  const auto fresh = directory_ / "not-yet" / "settings";
  ASSERT_TRUE(listener_.listen(LinkHandoff::socketPath(fresh), {}));
  struct stat info {};
  ASSERT_EQ(::stat(LinkHandoff::socketPath(fresh).parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  listener_.stop();

  auto first = LinkHandoff::claimInstance(fresh);
  EXPECT_TRUE(first.held());
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  auto second = LinkHandoff::claimInstance(fresh);
  EXPECT_FALSE(second.held());
  EXPECT_TRUE(second.heldElsewhere());
  first = LinkHandoff::InstanceLock();
  EXPECT_TRUE(LinkHandoff::claimInstance(fresh).held());
  // Nobody listens: the hand-over gives up after the time it was given.
  EXPECT_FALSE(LinkHandoff::handToRunningInstance(LinkHandoff::socketPath(fresh), "merchant-companion://merchant/center", 0.1));
}

// Every settings folder has a socket that fits, one per folder however it is spelled: in the
// session's runtime folder when it is this user's and short enough, else in /tmp/merchant-app-<uid>.
TEST_F(LinkHandoffTest, EverySettingsFolderHasASocketThatFits) {
  const auto shared = std::filesystem::path("/tmp") / ("merchant-app-" + std::to_string(::geteuid()));
  const auto longRuntime = root_ / std::string(100, 'r');
  std::filesystem::create_directories(longRuntime);
  std::filesystem::create_symlink(runtime_, root_ / "runtime-link");
  std::filesystem::create_directories(root_ / "theirs");
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((root_ / "theirs").c_str(), 65534, 65534), 0);
  }
  struct Case {
    const char* runtime;  // nullptr: not set
    std::filesystem::path folder;
  };
  const std::vector<Case> cases{
      {runtime_.c_str(), runtime_ / "merchant-app"},
      {nullptr, shared},
      {"relative/runtime", shared},
      {longRuntime.c_str(), shared},
      {(root_ / "runtime-link").c_str(), shared},
      {(root_ / "missing").c_str(), shared},
      {(root_ / "theirs").c_str(), root ? shared : root_ / "theirs" / "merchant-app"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.runtime ? c.runtime : "(not set)");
    if (c.runtime) {
      ::setenv("XDG_RUNTIME_DIR", c.runtime, 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    const auto socket = LinkHandoff::socketPath(directory_);
    EXPECT_EQ(socket.parent_path(), c.folder);
    EXPECT_LT(socket.string().size(), sizeof(sockaddr_un::sun_path));
    EXPECT_EQ(LinkHandoff::socketPath(directory_ / "x" / ".."), socket) << "the same folder spelled otherwise";
    EXPECT_EQ(LinkHandoff::socketPath(directory_.string() + "/"), socket);
    EXPECT_NE(LinkHandoff::socketPath(directory_ / "other"), socket);
  }
  ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(directory_.parent_path());
  EXPECT_EQ(LinkHandoff::socketPath("settings"), socket_) << "a relative spelling";
  std::filesystem::current_path(previous);
}

// Outside the runtime folder too (as in a session without one), a settings folder whose path is
// long takes links.
TEST_F(LinkHandoffTest, ALongSettingsPathTakesLinksWithoutARuntimeFolder) {
  ::unsetenv("XDG_RUNTIME_DIR");
  socket_ = LinkHandoff::socketPath(directory_);
  ASSERT_EQ(socket_.parent_path(), std::filesystem::path("/tmp") / ("merchant-app-" + std::to_string(::geteuid())));
  std::vector<std::string> received;
  ASSERT_TRUE(listener_.listen(socket_, [&received](const std::string& link) { received.push_back(link); }));
  EXPECT_TRUE(handOver("merchant-companion://merchant/center/deals"));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(received, (std::vector<std::string>{"merchant-companion://merchant/center/deals"}));
  listener_.stop();
  EXPECT_FALSE(std::filesystem::exists(socket_));
}

// The sockets' folder is never one another user could put a socket in: listening refuses it, and
// a hand-over does not go through it even to a listener of ours. A socket left by an instance of
// ours that ended is replaced; a file in its place is not.
TEST_F(LinkHandoffTest, OnlyAFolderAndASocketOfOursAreUsed) {
  const auto folder = socket_.parent_path();
  const auto elsewhere = root_ / "elsewhere";
  struct Case {
    const char* what;
    std::function<void()> before;  // before listening: listening works when `usable`
    bool usable;
    std::function<void()> after;  // after listening: no hand-over, and no listening again
  };
  std::vector<Case> cases{
      {"made by us", [] {}, true, nullptr},
      {"a socket left by an instance that ended",
       [&] {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, socket_.c_str(), sizeof(address.sun_path) - 1);
         EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
         ::close(fd);
       },
       true, nullptr},
      {"a file in the socket's place", [&] { std::ofstream(socket_) << "x"; }, false, nullptr},
      {"a file in the folder's place",
       [&] {
         std::filesystem::remove(folder);
         std::ofstream(folder) << "x";
       },
       false, nullptr},
      {"others can write in it", nullptr, true, [&] { ::chmod(folder.c_str(), 0777); }},
      {"a link to a folder",
       nullptr, true,
       [&] {
         std::filesystem::rename(folder, elsewhere);
         std::filesystem::create_directory_symlink(elsewhere, folder);
       }},
  };
  if (::geteuid() == 0) {
    cases.push_back({"another user's", nullptr, true, [&] { ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0); }});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(elsewhere);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    if (c.before) c.before();
    std::vector<std::string> received;
    const auto take = [&received](const std::string& link) { received.push_back(link); };
    ASSERT_EQ(listener_.listen(socket_, take), c.usable);
    if (c.usable) {
      EXPECT_TRUE(handOver("merchant-companion://merchant/center/deals"));
      foundation::RunLoop::main().drain();
      EXPECT_EQ(received.size(), 1u);
    }
    if (c.after) {
      c.after();
      // The listener would answer: the main loop serves it while the link is handed over.
      EXPECT_FALSE(handOver("merchant-companion://merchant/center/deals"));
      foundation::RunLoop::main().drain();
      EXPECT_EQ(received.size(), 1u);
      listener_.stop();
      EXPECT_FALSE(listener_.listen(socket_, take));
    }
    listener_.stop();
  }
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

// The handing start's environment is not the listener's: the session's runtime folder unset (a
// launcher, cron) or another one (another terminal). It finds the socket where the instance
// holding the settings folder said it listens.
TEST_F(LinkHandoffTest, ALaterStartFindsTheInstanceWhateverItsEnvironment) {
  auto instance = LinkHandoff::claimInstance(directory_);
  ASSERT_TRUE(instance.held());
  std::vector<std::string> received;
  ASSERT_TRUE(listener_.listen(socket_, [&received](const std::string& link) { received.push_back(link); }));
  listener_.announce(instance);
  const auto otherRuntime = root_ / "other-runtime";
  std::filesystem::create_directories(otherRuntime);
  ::chmod(otherRuntime.c_str(), 0700);
  const std::vector<const char*> environments{nullptr, otherRuntime.c_str(), runtime_.c_str()};
  for (const char* runtime : environments) {
    SCOPED_TRACE(runtime ? runtime : "(not set)");
    if (runtime) {
      ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    received.clear();
    // Set before the hand-over's thread starts, and left alone while it runs.
    auto sent = std::async(std::launch::async, [this] {
      return LinkHandoff::handToInstanceOf(directory_, "merchant-companion://merchant/center/payments");
    });
    foundation::RunLoop::main().runUntil([&sent] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                         kPeerWait);
    const auto handed = sent.get();
    EXPECT_TRUE(handed.ok()) << handed.error().message;
    foundation::RunLoop::main().drain();
    EXPECT_EQ(received, (std::vector<std::string>{"merchant-companion://merchant/center/payments"}));
  }
}

// A later start that cannot reach the running instance says why, and gives up at once where
// waiting cannot help. What a previous holder of the lock said is gone when the next one takes it.
TEST_F(LinkHandoffTest, ALinkNotTakenSaysWhy) {
  const auto lock = LinkHandoff::lockPath(directory_);
  const auto folder = socket_.parent_path();
  const auto write = [&lock](const std::string& text) {
    std::ofstream(lock, std::ios::trunc) << text;
    ::chmod(lock.c_str(), 0600);
  };
  struct Case {
    const char* what;
    std::function<void(LinkHandoff::InstanceLock&)> arrange;
    std::string why;  // a part of the error
    bool atOnce;
  };
  std::vector<Case> cases{
      {"a previous holder's word", [&](LinkHandoff::InstanceLock&) {}, "has not said where it takes links", false},
      {"its socket's folder could not be used",
       [&](LinkHandoff::InstanceLock& instance) {
         ::chmod(folder.c_str(), 0770);
         EXPECT_FALSE(listener_.listen(socket_, {}));
         listener_.announce(instance);
       },
       "the running instance takes no links: the socket's folder " + folder.string() +
           " is of no use (other users can write in it)",
       true},
      {"others can write in its socket's folder now",
       [&](LinkHandoff::InstanceLock& instance) {
         ASSERT_TRUE(listener_.listen(socket_, {}));
         listener_.announce(instance);
         ::chmod(folder.c_str(), 0777);
       },
       "is of no use (other users can write in it)", true},
      {"a socket not named after the folder",
       [&](LinkHandoff::InstanceLock&) { write("listening " + (folder / "0000000000000000.socket").string() + "\n"); },
       "is not the one named after its settings folder", true},
      {"a relative socket", [&](LinkHandoff::InstanceLock&) { write("listening " + socket_.filename().string() + "\n"); },
       "is not the one named after its settings folder", true},
      {"a file in the socket's place",
       [&](LinkHandoff::InstanceLock&) {
         write("listening " + socket_.string() + "\n");
         std::ofstream(socket_) << "x";
       },
       "is not a socket of this user's", true},
      {"a lock file others can write in",
       [&](LinkHandoff::InstanceLock& instance) {
         ASSERT_TRUE(listener_.listen(socket_, {}));
         listener_.announce(instance);
         ::chmod(lock.c_str(), 0666);
       },
       "its lock file is not this user's alone", true},
      {"something else in the lock file", [&](LinkHandoff::InstanceLock&) { write("hello\n"); },
       "does not say where the running instance takes links", true},
      {"it stopped listening",
       [&](LinkHandoff::InstanceLock& instance) {
         ASSERT_TRUE(listener_.listen(socket_, {}));
         listener_.announce(instance);
         listener_.stop();
       },
       "nothing listens at " + socket_.string(), false},
      {"it does not answer",
       [&](LinkHandoff::InstanceLock& instance) {
         ASSERT_TRUE(listener_.listen(socket_, {}));
         listener_.announce(instance);
       },
       "the running instance did not answer in time", false},
      // The record is the instance's own, but read through a link anybody could have put there.
      {"a link in the lock file's place",
       [&](LinkHandoff::InstanceLock& instance) {
         ASSERT_TRUE(listener_.listen(socket_, {}));
         listener_.announce(instance);
         std::filesystem::rename(lock, directory_ / "announced");
         std::filesystem::create_symlink(directory_ / "announced", lock);
       },
       "its lock file cannot be read: " + std::string(std::strerror(ELOOP)), true},
      {"a pipe in the lock file's place",
       [&](LinkHandoff::InstanceLock&) {
         ASSERT_TRUE(listener_.listen(socket_, {}));
         std::filesystem::remove(lock);
         ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
       },
       "its lock file is not this user's alone", true},
  };
  if (::geteuid() == 0) {
    cases.push_back({"another user's lock file",
                     [&](LinkHandoff::InstanceLock& instance) {
                       ASSERT_TRUE(listener_.listen(socket_, {}));
                       listener_.announce(instance);
                       ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
                     },
                     "its lock file is not this user's alone", true});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    listener_.stop();
    std::filesystem::remove(lock);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    write("listening " + socket_.string() + "\n");
    auto instance = LinkHandoff::claimInstance(directory_);
    ASSERT_TRUE(instance.held());
    c.arrange(instance);
    // From the main thread: an instance that listens is paused meanwhile. Given up at once: long
    // before a limit twice the mark; else at a short limit, not before it.
    const double limit = c.atOnce ? 2 * kHung : 0.3;
    const auto started = std::chrono::steady_clock::now();
    const auto handed = LinkHandoff::handToInstanceOf(directory_, "merchant-companion://merchant/center/deals", limit);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_FALSE(handed.ok());
    EXPECT_NE(handed.error().message.find(c.why), std::string::npos) << handed.error().message;
    if (c.atOnce) {
      EXPECT_LT(took, kHung);
    } else {
      EXPECT_GE(took, limit * 0.8);
    }
    ::chmod(lock.c_str(), 0600);
    listener_.stop();
    foundation::RunLoop::main().reset();
  }
}

// The running instance's loop is hung and later starts have filled its queue of waiting
// connections: a connect there waits until the loop accepts one, which may be never. A later start
// still gives up at its limit and says why, however it found the socket; once the loop runs again
// a link is taken. The wait is on the kernel's real clock: the limit is short here.
TEST_F(LinkHandoffTest, ALaterStartGivesUpOnAHungInstanceWithItsQueueFull) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  auto instance = LinkHandoff::claimInstance(directory_);
  ASSERT_TRUE(instance.held());
  std::vector<std::string> received;
  ASSERT_TRUE(listener_.listen(socket_, [&received](const std::string& link) { received.push_back(link); }));
  listener_.announce(instance);
  // The loop does not run from here: nothing is accepted, and the queue fills.
  std::vector<int> waiting;
  while (true) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
      EXPECT_EQ(errno, EAGAIN) << std::strerror(errno);
      ::close(fd);
      break;
    }
    waiting.push_back(fd);
    ASSERT_LT(waiting.size(), 1000u);
  }
  // What still waits at the mark would wait for ever. Closing the listener lets it go, so that
  // the test ends.
  const auto hung = [&](auto& future) {
    if (future.wait_for(std::chrono::duration<double>(kHung)) == std::future_status::ready) return false;
    listener_.stop();
    future.wait();
    for (int fd : waiting) ::close(fd);
    return true;
  };
  constexpr double kLimit = 0.3;
  struct Case {
    const char* what;
    std::function<foundation::Status()> handOver;
  };
  const std::vector<Case> cases{
      {"through the lock file",
       [this] { return LinkHandoff::handToInstanceOf(directory_, "merchant-companion://merchant/center/deals", kLimit); }},
      {"at its socket",
       [this] {
         return LinkHandoff::handToRunningInstance(socket_, "merchant-companion://merchant/center/deals", kLimit)
                    ? foundation::Status()
                    : foundation::Status::failure("the running instance did not answer in time");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto started = std::chrono::steady_clock::now();
    auto handing = std::async(std::launch::async, c.handOver);
    if (hung(handing)) FAIL() << "the later start still waited to connect " << kHung << " s on, far past its limit";
    const auto handed = handing.get();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_FALSE(handed.ok());
    EXPECT_NE(handed.error().message.find("the running instance did not answer in time"), std::string::npos)
        << handed.error().message;
    // It waited (the instance may only be busy); that it did not wait on, the hung mark says.
    EXPECT_GE(took, kLimit * 0.8);
  }
  // Nor does a start that holds the settings folder (its lock file made anew: the folder was
  // removed meanwhile) wait on the hung instance it finds at the socket; it does not listen there.
  {
    LinkHandoff another;
    auto listening = std::async(std::launch::async, [this, &another] { return another.listen(socket_, {}); });
    if (hung(listening)) FAIL() << "a start about to listen still waited on the hung instance " << kHung << " s on";
    EXPECT_FALSE(listening.get());
    EXPECT_TRUE(std::filesystem::exists(socket_));
  }
  EXPECT_EQ(listener_.waitingPeers(), 0u);
  EXPECT_TRUE(received.empty());
  // The loop runs again: the peers that piled up said nothing and are let go; a link is taken.
  for (int fd : waiting) ::close(fd);
  loop.runOnce(0);
  loop.advance(LinkHandoff::kPeerSeconds);
  EXPECT_EQ(listener_.waitingPeers(), 0u);
  EXPECT_TRUE(handOver("merchant-companion://merchant/center/payments"));
  loop.drain();
  EXPECT_EQ(received, (std::vector<std::string>{"merchant-companion://merchant/center/payments"}));
}

// Later starts that gave up while the running instance was hung left their connections in its
// queue (their link sent or not, then gone); one that has not given up waits behind them. Once the
// loop runs, the ones that are gone take no place: the live one's link is taken and opened, and
// none of the others is.
TEST_F(LinkHandoffTest, StartsThatGaveUpDoNotTakeALiveOnesPlace) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  std::vector<std::string> received;
  ASSERT_TRUE(listener_.listen(socket_, [&received](const std::string& link) { received.push_back(link); }));
  const auto queue = [this] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << std::strerror(errno);
    return fd;
  };
  struct Case {
    const char* what;
    std::string sent;  // by each start before it went
  };
  const std::vector<Case> cases{
      {"their links sent", "merchant-companion://merchant/center/deals\n"},
      {"nothing sent", ""},
      {"a part of a link sent", "merchant-companion://merchant/ce"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    received.clear();
    // The loop does not run: as many as it hears at once are queued, then the live one.
    for (std::size_t i = 0; i < LinkHandoff::kMaximumPeers; ++i) {
      const int gone = queue();
      if (!c.sent.empty()) {
        ASSERT_EQ(::send(gone, c.sent.data(), c.sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.sent.size()));
      }
      ::close(gone);
    }
    const int live = queue();
    const std::string line = "merchant-companion://merchant/center/payments\n";
    ASSERT_EQ(::send(live, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
    EXPECT_TRUE(loop.runUntil([&received] { return !received.empty(); }, kPeerWait))
        << "the live start's link was not opened";
    char answer[8] = {};
    EXPECT_EQ(::recv(live, answer, sizeof answer, MSG_DONTWAIT), 3);
    EXPECT_EQ(std::string(answer), "ok\n");
    ::close(live);
    loop.drain();
    EXPECT_EQ(received, (std::vector<std::string>{"merchant-companion://merchant/center/payments"}));
    EXPECT_EQ(listener_.waitingPeers(), 0u);
  }
}

// The running instance hears as many starts at once as it can, all of them live: one more is
// turned away, hears that it was, and tries again until its limit. It gets through when a place
// comes free in time, and else says that the instance was busy, not that it did not answer. The
// waits are the kernel's, in real time.
TEST_F(LinkHandoffTest, ALaterStartTurnedAwayTriesAgainWithinItsLimit) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  auto instance = LinkHandoff::claimInstance(directory_);
  ASSERT_TRUE(instance.held());
  std::vector<std::string> received;
  ASSERT_TRUE(listener_.listen(socket_, [&received](const std::string& link) { received.push_back(link); }));
  listener_.announce(instance);
  const auto connectRaw = [this] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    return fd;
  };
  struct Case {
    const char* what;
    double limit;
    bool placeComesFree;  // once the start has been turned away
  };
  // A place that comes free is taken at the next try, long before a limit twice the mark. The
  // other limit leaves room for a few tries even on a starved machine, which may give a start
  // only one try in a second.
  const std::vector<Case> cases{
      {"a place comes free", 2 * kHung, true},
      {"no place comes free", 3.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    received.clear();
    // Live starts that have not sent their lines yet (their deadlines do not pass: the loop's
    // clock is the manual one).
    std::vector<int> busy;
    for (std::size_t i = 0; i < LinkHandoff::kMaximumPeers; ++i) busy.push_back(connectRaw());
    ASSERT_TRUE(loop.runUntil([this] { return listener_.waitingPeers() == LinkHandoff::kMaximumPeers; }, kPeerWait));
    const std::size_t refusedBefore = listener_.refusedPeers();
    const auto started = std::chrono::steady_clock::now();
    auto handing = std::async(std::launch::async, [this, limit = c.limit] {
      return LinkHandoff::handToInstanceOf(directory_, "merchant-companion://merchant/center/payments", limit);
    });
    const auto done = [&handing] { return handing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    if (c.placeComesFree) {
      ASSERT_TRUE(loop.runUntil([&] { return listener_.refusedPeers() > refusedBefore || done(); }, kPeerWait));
      ::close(busy.back());
      busy.pop_back();
    }
    ASSERT_TRUE(loop.runUntil(done, kPeerWait));
    const auto handed = handing.get();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    loop.drain();
    if (c.placeComesFree) {
      EXPECT_TRUE(handed.ok()) << handed.error().message;
      EXPECT_EQ(received, (std::vector<std::string>{"merchant-companion://merchant/center/payments"}));
      EXPECT_LT(took, kHung) << "the place that came free was not tried soon";
    } else {
      ASSERT_FALSE(handed.ok());
      EXPECT_EQ(handed.error().message, "the running instance was busy with the links of other starts and took none more in time")
          << handed.error().message;
      EXPECT_TRUE(received.empty());
      // It kept trying (a place might have come free) until its limit, and then ended.
      EXPECT_GE(took, c.limit * 0.8);
      EXPECT_LT(took, c.limit + kHung);
      EXPECT_GT(listener_.refusedPeers(), refusedBefore + 1) << "it was not tried again";
    }
    for (int fd : busy) ::close(fd);
    ASSERT_TRUE(loop.runUntil([this] { return listener_.waitingPeers() == 0; }, kPeerWait));
  }
}

// A start that the running instance keeps turning away as busy waits quietly until its limit: it
// tries again less and less often (a handful of tries, not one every moment), and the instance
// says once that it turned that start away, not at every try. A later try that is heard is said
// again should it be turned away once more. The waits are the kernel's, in real time.
TEST_F(LinkHandoffTest, AStartKeptWaitingTriesLessAndLessOftenAndIsLoggedOnce) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  auto instance = LinkHandoff::claimInstance(directory_);
  ASSERT_TRUE(instance.held());
  ASSERT_TRUE(listener_.listen(socket_, [](const std::string&) {}));
  listener_.announce(instance);
  struct Lines {
    Lines() {
      foundation::Log::setSink([this](foundation::LogLevel, const std::string& line) {
        std::lock_guard lock(mutex);
        if (line.find("too many peers at once") != std::string::npos) ++turnedAway;
      });
    }
    ~Lines() { foundation::Log::resetSink(); }
    std::size_t count() {
      std::lock_guard lock(mutex);
      return turnedAway;
    }
    std::mutex mutex;
    std::size_t turnedAway = 0;
  } lines;
  const auto connectRaw = [this] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    return fd;
  };
  // Live starts that have not sent their lines yet hold every place (their deadlines do not pass:
  // the loop's clock is the manual one).
  std::vector<int> busy;
  for (std::size_t i = 0; i < LinkHandoff::kMaximumPeers; ++i) busy.push_back(connectRaw());
  ASSERT_TRUE(loop.runUntil([this] { return listener_.waitingPeers() == LinkHandoff::kMaximumPeers; }, kPeerWait));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::size_t refusedBefore = listener_.refusedPeers(), linesBefore = lines.count();
    const double limit = 2.0;
    const auto started = std::chrono::steady_clock::now();
    auto handing = std::async(std::launch::async, [this, limit] {
      return LinkHandoff::handToInstanceOf(directory_, "merchant-companion://merchant/center/payments", limit);
    });
    ASSERT_TRUE(loop.runUntil([&handing] { return handing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kPeerWait))
        << "the start did not end";
    const auto handed = handing.get();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_FALSE(handed.ok());
    EXPECT_EQ(handed.error().message, "the running instance was busy with the links of other starts and took none more in time");
    const std::size_t tries = listener_.refusedPeers() - refusedBefore;
    EXPECT_GE(tries, 3u) << "it kept trying within its limit";
    EXPECT_LE(tries, 9u) << "tried again every moment";
    EXPECT_GE(took, limit * 0.8);
    EXPECT_LT(took, kHung);
    EXPECT_EQ(lines.count() - linesBefore, 1u) << "one line for the start, not one per try";
    // Heard once in between: a place comes free, a raw start of this process takes it.
    ::close(busy.back());
    busy.pop_back();
    ASSERT_TRUE(loop.runUntil([this] { return listener_.waitingPeers() == LinkHandoff::kMaximumPeers - 1; }, kPeerWait));
    busy.push_back(connectRaw());
    ASSERT_TRUE(loop.runUntil([this] { return listener_.waitingPeers() == LinkHandoff::kMaximumPeers; }, kPeerWait));
  }
  for (int fd : busy) ::close(fd);
  ASSERT_TRUE(loop.runUntil([this] { return listener_.waitingPeers() == 0; }, kPeerWait));
}

// A link is only handed to a listener of this user: a socket of ours, in our folder, that another
// user listens on (bound before that process gave up root) hears nothing, whichever way it is found.
TEST_F(LinkHandoffTest, ALinkIsNeverHandedToAListenerOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  const auto folder = socket_.parent_path();
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  auto instance = LinkHandoff::claimInstance(directory_);
  ASSERT_TRUE(instance.held());
  std::ofstream(LinkHandoff::lockPath(directory_), std::ios::trunc) << "listening " << socket_.string() << "\n";
  struct Case {
    const char* what;
    std::function<bool()> handOver;
  };
  const std::vector<Case> cases{
      {"at its socket",
       [this] { return LinkHandoff::handToRunningInstance(socket_, "merchant-companion://merchant/center/deals", 2); }},
      {"through the lock file",
       [this] {
         const auto handed = LinkHandoff::handToInstanceOf(directory_, "merchant-companion://merchant/center/deals", 2);
         if (handed.ok()) return true;
         EXPECT_NE(handed.error().message.find("is another user's"), std::string::npos) << handed.error().message;
         return false;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(socket_);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    auto listener = ChildProcess::start([fd](const ChildProcess::Parent& parent) {
      // The listener's credentials are those it listens with.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(fd, 1) != 0) return 3;
      parent.ready();
      const int peer = ::accept(fd, nullptr, nullptr);
      if (peer < 0) return 4;
      timeval timeout{5, 0};
      ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      char line[256] = {};
      const ssize_t n = ::recv(peer, line, sizeof line, 0);
      if (n > 0) ::send(peer, "ok\n", 3, MSG_NOSIGNAL);
      return n > 0 ? 0 : 1;
    });
    ::close(fd);
    ASSERT_TRUE(listener.started());
    // Handed over before the listener listens, the link would find nobody there, not another user.
    ASSERT_TRUE(listener.waitReady(kPeerWait, "the other user's listener listens"));
    EXPECT_FALSE(c.handOver());
    ASSERT_TRUE(listener.waitEnd(kPeerWait, "the other user's listener, once the hand-over left"));
    EXPECT_EQ(listener.exitCode(), 1) << "the other user's listener heard the link";
  }
}

// What the running instance said just as a later start gave up waiting is read as a whole line:
// a "busy" that came then is still busy (the start may try again), an acknowledgement counts, and
// half a line says nothing.
TEST(LinkHandoffLateAnswer, WhatCameJustAsTheStartGaveUpIsReadAsAWholeLine) {
  struct Case {
    const char* came;
    std::optional<std::string> read;
  };
  const Case cases[] = {
      {"busy\n", "busy"},
      {"ok\n", "ok"},
      {"not opened: this version can no longer be used\n", "not opened: this version can no longer be used"},
      {"bu", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.came);
    int pair[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const std::size_t length = std::strlen(c.came);
    if (length != 0) {
      ASSERT_EQ(::send(pair[1], c.came, length, MSG_NOSIGNAL), static_cast<ssize_t>(length));
    }
    EXPECT_EQ(LinkHandoff::answerAfterGivingUp(pair[0]), c.read);
    ::close(pair[0]);
    ::close(pair[1]);
  }
}

}  // namespace
