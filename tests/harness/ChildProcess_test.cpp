// The guard of the processes a test starts (tests/support/ChildProcess.h): a child that does not
// end within its wait's bound is killed, one still running at its test's end is killed and
// reaped, and one reaped elsewhere is never signalled again.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"

extern char** environ;

namespace {

// Every signal this process sends with kill(), in order: pid and signal.
std::mutex& sentMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<std::pair<pid_t, int>>& sentSignals() {
  static std::vector<std::pair<pid_t, int>> sent;
  return sent;
}

}  // namespace

// Takes the place of the C library's kill() in this test program (its own calls only), to see
// what the guard signals; the signal still goes.
extern "C" int kill(pid_t pid, int sig) noexcept {
  {
    std::lock_guard lock(sentMutex());
    sentSignals().emplace_back(pid, sig);
  }
  return static_cast<int>(::syscall(SYS_kill, pid, sig));
}

namespace {

std::vector<int> signalsSentTo(pid_t pid) {
  std::lock_guard lock(sentMutex());
  std::vector<int> sent;
  for (const auto& [to, sig] : sentSignals()) {
    if (to == pid) sent.push_back(sig);
  }
  return sent;
}

// A child that says it runs, then waits for ever (until a signal ends it).
int runUntilSignalled(const ChildProcess::Parent& parent) {
  parent.ready();
  for (;;) ::pause();
}

// Reaps `pid` here, as other code would, within `seconds`: its end is seen on its pidfd.
bool reapElsewhere(pid_t pid, double seconds) {
  const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidFd < 0) return false;
  pollfd fd{pidFd, POLLIN, 0};
  const bool ended = ::poll(&fd, 1, static_cast<int>(seconds * 1000)) == 1;
  ::close(pidFd);
  int status = 0;
  return ended && ::waitpid(pid, &status, WNOHANG) == pid;
}

// Whether `pid` is still a child of this process (running, or ended and not reaped).
bool stillOurChild(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// A child left running by a broken guard must not outlive the test.
void endIfLeft(pid_t pid) {
  if (pid <= 0 || !stillOurChild(pid)) return;
  ADD_FAILURE() << "child " << pid << " was left to this test";
  ::syscall(SYS_kill, pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

TEST(ChildProcessTest, AChildThatDoesNotEndWithinTheWaitsBoundIsKilledAndTheWaitFails) {
  for (const double bound : {0.0, 0.05}) {
    SCOPED_TRACE(bound);
    pid_t pid = -1;
    {
      auto child = ChildProcess::start(runUntilSignalled);
      ASSERT_TRUE(child.waitReady(ChildProcess::kWaitSeconds, "the child runs"));
      pid = child.pid();
      const auto waited = child.waitEnd(bound, "a child that does not end");
      EXPECT_FALSE(waited);
      const std::string said = waited.message();
      EXPECT_NE(said.find("a child that does not end: still running after "), std::string::npos) << said;
      EXPECT_TRUE(said.ends_with(" s, killed")) << said;
      ASSERT_TRUE(child.status()) << "reaped once killed";
      EXPECT_TRUE(WIFSIGNALED(*child.status()));
      EXPECT_EQ(WTERMSIG(*child.status()), SIGKILL);
      EXPECT_FALSE(child.exitCode());
      EXPECT_TRUE(child.ended());
      EXPECT_FALSE(stillOurChild(pid));
    }
    EXPECT_EQ(signalsSentTo(pid), std::vector<int>{SIGKILL}) << "killed once, by the wait";
    endIfLeft(pid);
  }
}

// Whatever the test does with a child that was reaped elsewhere meanwhile (or nothing at all), the
// guard sends it no signal: its id may be another process's by then.
TEST(ChildProcessTest, AChildReapedElsewhereIsNeverSignalledAgain) {
  struct Case {
    const char* what;
    std::function<void(ChildProcess&)> then;
  };
  const std::vector<Case> cases = {
      {"nothing until the guard's end", [](ChildProcess&) {}},
      {"asked to end",
       [](ChildProcess& child) {
         child.signal(SIGTERM);
         child.signal(SIGKILL);
       }},
      {"looked at, then asked to end",
       [](ChildProcess& child) {
         EXPECT_TRUE(child.ended()) << "it ended, reaped elsewhere";
         EXPECT_FALSE(child.status()) << "its status went with the reaping";
         child.signal(SIGTERM);
       }},
      {"waited for",
       [](ChildProcess& child) {
         const auto waited = child.waitEnd(0.05, "a child reaped elsewhere");
         EXPECT_FALSE(waited);
         EXPECT_NE(std::string(waited.message()).find("reaped elsewhere"), std::string::npos) << waited.message();
         child.signal(SIGTERM);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pid_t pid = -1;
    {
      auto child = ChildProcess::start([](const ChildProcess::Parent& parent) { return parent.ready() ? 0 : 1; });
      ASSERT_TRUE(child.waitReady(ChildProcess::kWaitSeconds, "the child runs"));
      pid = child.pid();
      ASSERT_TRUE(reapElsewhere(pid, ChildProcess::kWaitSeconds));
      c.then(child);
    }
    EXPECT_EQ(signalsSentTo(pid), std::vector<int>{});
  }
}

// However the test ends, its guard ends a child that still runs then: killed, and reaped (so that
// it is no longer this process's child), whether the guard forked it, spawned it, or took it over.
TEST(ChildProcessTest, AChildStillRunningAtItsTestsEndIsKilledAndReaped) {
  struct Case {
    const char* what;
    std::function<ChildProcess()> start;
  };
  const std::vector<Case> cases = {
      {"forked",
       [] {
         auto child = ChildProcess::start(runUntilSignalled);
         EXPECT_TRUE(child.waitReady(ChildProcess::kWaitSeconds, "the child runs"));
         return child;
       }},
      {"spawned", [] { return ChildProcess::spawn({"/bin/sh", "-c", "exec sleep 600"}, {}); }},
      {"taken over",
       [] {
         pid_t pid = -1;
         char sh[] = "/bin/sh", dashC[] = "-c", command[] = "exec sleep 600";
         char* argv[] = {sh, dashC, command, nullptr};
         EXPECT_EQ(::posix_spawn(&pid, sh, nullptr, nullptr, argv, environ), 0);
         return ChildProcess::adopt(pid);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pid_t pid = -1;
    {
      auto child = c.start();
      ASSERT_TRUE(child.started());
      pid = child.pid();
      EXPECT_FALSE(child.ended());
    }
    EXPECT_FALSE(stillOurChild(pid)) << "reaped by the guard's end";
    EXPECT_EQ(signalsSentTo(pid), std::vector<int>{SIGKILL});
    endIfLeft(pid);
  }
}

}  // namespace
