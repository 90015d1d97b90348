#pragma once

// A process a test started: forked here, a program spawned here, or started by the code under
// test and taken over by its id once that code no longer waits for it. Every wait on it is
// bounded and says what it waited for, and the guard kills and reaps it however the test ends, so
// that no child outlives its test. A child reaped elsewhere is never signalled: its id may be
// another process's by then.
//
//   auto listener = ChildProcess::start([&](const ChildProcess::Parent& parent) {
//     if (::listen(fd, 1) != 0) return 3;
//     parent.ready();
//     ...
//     return 0;
//   });
//   ASSERT_TRUE(listener.waitReady(kPeerWait, "the listener listens"));
//   ...
//   ASSERT_TRUE(listener.waitEnd(kPeerWait, "the listener"));
//   EXPECT_EQ(listener.exitCode(), 1);

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ChildProcess {
 public:
  // What a forked child tells its test, on a pipe the test reads with a bound.
  class Parent {
   public:
    explicit Parent(int fd) : fd_(fd) {}
    // The child is ready for the test to act on it.
    bool ready() const { return tell("r", 1); }
    bool tell(const void* data, std::size_t size) const {
      const char* bytes = static_cast<const char*>(data);
      while (size > 0) {
        const ssize_t n = ::write(fd_, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
      }
      return true;
    }

   private:
    int fd_;
  };

  // A wait on a child, for tests with no mark of their own: what a loaded 2-CPU machine may take
  // for what comes at once on a quiet one.
  static constexpr double kWaitSeconds = 60;
  // What the guard gives a child it ends at its test's end, killed, to be reaped.
  static constexpr double kReapSeconds = 60;

  // Forks a child that runs `body` and ends with what it returns; it never returns into the test.
  static ChildProcess start(const std::function<int(const Parent&)>& body) {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipe for a child process";
      return ChildProcess(-1, -1);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      int code = 125;
      try {
        code = body(Parent(fds[1]));
      } catch (...) {
      }
      ::_exit(code);
    }
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      ADD_FAILURE() << "fork failed";
    }
    return ChildProcess(pid, pid < 0 ? -1 : fds[0]);
  }

  // Runs the program `argv[0]` (a path) with `argv` and the environment `environment` (each
  // "NAME=value"), its files arranged by `actions` (its standard streams on pipes, say).
  static ChildProcess spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                            const posix_spawn_file_actions_t* actions = nullptr) {
    if (argv.empty()) {
      ADD_FAILURE() << "no program to start";
      return ChildProcess(-1, -1);
    }
    std::vector<char*> args, env;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    pid_t pid = -1;
    if (const int error = ::posix_spawn(&pid, args[0], actions, nullptr, args.data(), env.data()); error != 0) {
      ADD_FAILURE() << "could not start " << argv.front() << ": " << std::strerror(error);
      return ChildProcess(-1, -1);
    }
    return ChildProcess(pid, -1);
  }

  // A child of this process that another part started (an opener, say) and no longer waits for:
  // this guard waits for it and reaps it from here on.
  static ChildProcess adopt(pid_t pid) { return ChildProcess(pid, -1); }

  ChildProcess(ChildProcess&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)),
        said_(std::exchange(other.said_, -1)),
        status_(other.status_),
        gone_(other.gone_) {}
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (said_ >= 0) ::close(said_);
    // Looked at first: one that has ended is reaped, and one reaped elsewhere is let be.
    if (pid_ <= 0 || reap(0) || gone_) return;
    ::kill(pid_, SIGKILL);
    if (!reap(kReapSeconds)) {
      ADD_FAILURE() << "child process " << pid_ << " still there " << kReapSeconds << " s after it was killed";
    }
  }

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }

  // Until the child says it is ready (ChildProcess::Parent::ready), for `seconds` at most.
  ::testing::AssertionResult waitReady(double seconds, const std::string& what) {
    char byte = 0;
    return waitToHear(&byte, 1, seconds, what);
  }

  // Until the child has told `size` bytes, for `seconds` at most.
  ::testing::AssertionResult waitToHear(void* into, std::size_t size, double seconds, const std::string& what) {
    if (said_ < 0) return ::testing::AssertionFailure() << what << ": not a child that tells anything";
    const auto deadline = Clock::now() + toDuration(seconds);
    char* bytes = static_cast<char*>(into);
    while (size > 0) {
      pollfd fd{said_, POLLIN, 0};
      const int ready = ::poll(&fd, 1, millisecondsUntil(deadline));
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        return ::testing::AssertionFailure() << what << ": not said within " << seconds << " s" << stateNow();
      }
      const ssize_t n = ::read(said_, bytes, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return ::testing::AssertionFailure() << what << ": the child stopped telling" << stateNow();
      bytes += n;
      size -= static_cast<std::size_t>(n);
    }
    return ::testing::AssertionSuccess();
  }

  // Whether the child has ended (and is reaped, here or elsewhere), without waiting.
  bool ended() { return pid_ > 0 && (reap(0) || gone_); }

  // Until the child ends, for `seconds` at most; after that it is killed and the wait fails.
  ::testing::AssertionResult waitEnd(double seconds, const std::string& what) {
    if (pid_ <= 0) return ::testing::AssertionFailure() << what << ": not started";
    if (reap(seconds)) return ::testing::AssertionSuccess();
    if (gone_) return ::testing::AssertionFailure() << what << ": not this process's to reap (reaped elsewhere)";
    ::kill(pid_, SIGKILL);
    const bool reaped = reap(kReapSeconds);
    return ::testing::AssertionFailure() << what << ": still running after " << seconds << " s, "
                                         << (reaped ? "killed" : "and not even killed");
  }

  // Sends `signal` (a request to end, say) to a child that has not ended yet, nor been reaped
  // elsewhere.
  void signal(int signal) {
    if (pid_ > 0 && !reap(0) && !gone_) ::kill(pid_, signal);
  }

  // The raw wait status once ended; its exit code when it exited (not when killed by a signal).
  std::optional<int> status() const { return status_; }
  std::optional<int> exitCode() const {
    if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
  }

 private:
  using Clock = std::chrono::steady_clock;

  ChildProcess(pid_t pid, int said) : pid_(pid), said_(said) {}

  static Clock::duration toDuration(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }
  static int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
  }

  std::string stateNow() {
    if (!ended()) return " (it still runs)";
    if (const auto code = exitCode()) return " (it ended with status " + std::to_string(*code) + ")";
    return " (it was ended by signal " + std::to_string(WTERMSIG(*status_)) + ")";
  }

  // Reaps the child within `seconds`: its end is seen on its pidfd, or by looking every 10 ms where
  // the system has none. False when it did not end, or is not (or no longer) this process's child.
  bool reap(double seconds) {
    if (status_) return true;
    if (gone_) return false;
    const auto deadline = Clock::now() + toDuration(seconds);
    const int pidFd = seconds > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)) : -1;
    bool done = false;
    for (;;) {
      int status = 0;
      const pid_t waited = ::waitpid(pid_, &status, WNOHANG);
      if (waited == pid_) {
        status_ = status;
        done = true;
        break;
      }
      if (waited < 0 && errno != EINTR) {
        // Reaped elsewhere: its id may be another process's by now, never to be signalled.
        gone_ = true;
        break;
      }
      const int left = millisecondsUntil(deadline);
      if (left == 0) break;
      pollfd fd{pidFd, POLLIN, 0};
      ::poll(pidFd >= 0 ? &fd : nullptr, pidFd >= 0 ? 1 : 0, pidFd >= 0 ? left : std::min(left, 10));
    }
    if (pidFd >= 0) ::close(pidFd);
    return done;
  }

  pid_t pid_ = -1;
  int said_ = -1;  // the read end of what the child tells
  std::optional<int> status_;
  bool gone_ = false;
};
