#include "platform/services/DesktopOpener.h"

#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <string_view>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

extern char** environ;

namespace services {

namespace {

std::string lowerPrefix(const std::string& url, std::size_t n) {
  std::string s = url.substr(0, std::min(n, url.size()));
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> DesktopOpener::mailLink(const std::string& url) {
  if (lowerPrefix(url, 7) != "mailto:") return std::nullopt;
  const std::string_view rest = std::string_view(url).substr(7);
  const std::size_t question = rest.find('?');
  const std::string_view addresses = rest.substr(0, question);
  const std::string decoded = percentDecoded(addresses);
  if (decoded.find_first_of("?&") != std::string::npos) return std::nullopt;
  std::string link = "mailto:" + std::string(addresses);
  if (question == std::string_view::npos) return link;
  std::string_view fields = rest.substr(question + 1);
  bool subject = false, body = false;
  std::string kept;
  while (!fields.empty()) {
    const std::size_t amp = fields.find('&');
    const std::string_view field = fields.substr(0, amp);
    fields = amp == std::string_view::npos ? std::string_view() : fields.substr(amp + 1);
    std::string name = percentDecoded(field.substr(0, field.find('=')));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    bool& taken = name == "subject" ? subject : body;
    if ((name != "subject" && name != "body") || taken) continue;
    taken = true;
    kept += (kept.empty() ? "?" : "&") + std::string(field);
  }
  return link + kept;
}

bool DesktopOpener::isAllowed(const std::string& url) {
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return lowerPrefix(url, 8) == "https://" || lowerPrefix(url, 7) == "mailto:";
}

namespace {

// The opener for the link, started; none (logged) when the link may not go or it cannot start.
std::optional<pid_t> startOpener(const std::string& url, std::string& program) {
  if (!DesktopOpener::isAllowed(url)) {
    foundation::Log::warning("Not handed to the desktop: a link of another scheme");
    return std::nullopt;
  }
  const bool mail = lowerPrefix(url, 7) == "mailto:";
  program = mail ? "xdg-email" : "xdg-open";
  // The mail program would attach files the link names: only the message's own fields go.
  const std::optional<std::string> link = mail ? DesktopOpener::mailLink(url) : std::optional<std::string>(url);
  if (!link) {
    foundation::Log::warning("Not handed to the desktop: a mail link with hidden fields");
    return std::nullopt;
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(link->c_str()), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    foundation::Log::warning("The desktop opener could not be started: ", program);
    return std::nullopt;
  }
  return pid;
}

}  // namespace

namespace {

// The threads that wait for openers to end. They post their answers to the main loop, so they
// must not outlive it: made after the loop, this goes before it at exit and ends them first.
class OpenerWaits {
 public:
  static OpenerWaits& shared() {
    static OpenerWaits waits;
    return waits;
  }
  ~OpenerWaits() { endAll(); }

  // Waits on a thread for the opener `pid` to end, then posts `ended` with its answer, unless
  // the waits are ended first.
  void wait(pid_t pid, std::string program, std::shared_ptr<std::atomic<bool>> exited,
            std::function<void(bool taken)> ended) {
    std::lock_guard lock(mutex_);
    std::erase_if(waiters_, [](Waiter& w) {
      if (!w.done->load()) return false;
      w.thread.join();
      return true;
    });
    auto& waiter = waiters_.emplace_back();
    // Held here as well, so that an answer never posted is let go on this thread, not the waiter's.
    waiter.ended = std::make_shared<std::function<void(bool)>>(std::move(ended));
    waiter.thread = std::thread([pid, program = std::move(program), ended = waiter.ended, done = waiter.done,
                                 exited = std::move(exited), stop = stopFd_]() mutable {
      run(pid, program, std::move(ended), *exited, stop);
      done->store(true);
    });
  }

  void endAll() {
    std::list<Waiter> ending;
    {
      std::lock_guard lock(mutex_);
      ending.swap(waiters_);
      if (stopFd_ < 0) return;
      const std::uint64_t one = 1;
      (void)!::write(stopFd_, &one, sizeof one);
    }
    for (auto& waiter : ending) waiter.thread.join();
    std::lock_guard lock(mutex_);
    std::uint64_t count = 0;
    (void)!::read(stopFd_, &count, sizeof count);
  }

 private:
  struct Waiter {
    std::thread thread;
    std::shared_ptr<std::function<void(bool)>> ended;
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
  };

  OpenerWaits() : stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) { (void)foundation::RunLoop::main(); }

  // Until the opener ends or the waits are ended. The opener's end is seen on its pidfd, or by
  // looking now and then where the system has none.
  static void run(pid_t pid, const std::string& program, std::shared_ptr<std::function<void(bool)>> ended,
                  std::atomic<bool>& exited, int stop) {
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    int status = 0;
    pid_t waited = 0;
    for (;;) {
      waited = ::waitpid(pid, &status, WNOHANG);
      if (waited != 0 && !(waited < 0 && errno == EINTR)) break;
      pollfd fds[2] = {{stop, POLLIN, 0}, {pidFd, POLLIN, 0}};
      const int ready = ::poll(fds, pidFd >= 0 ? 2 : 1, pidFd >= 0 ? -1 : 100);
      if (ready > 0 && (fds[0].revents & POLLIN)) {
        if (pidFd >= 0) ::close(pidFd);
        return;  // nobody waits for the answer any more
      }
    }
    if (pidFd >= 0) ::close(pidFd);
    exited.store(true);
    const bool taken = waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const int code = waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    foundation::RunLoop::main().post([ended = std::move(ended), taken, code, program] {
      if (!taken) {
        foundation::Log::warning("The desktop opener did not take the link: ", program, " ended with status ", code);
      }
      (*ended)(taken);
    });
  }

  std::mutex mutex_;
  std::list<Waiter> waiters_;
  int stopFd_ = -1;
};

}  // namespace

namespace {

// The opener of a link (with or without an answer asked for: one record per link), and everyone
// who asked for its answer meanwhile.
// Main queue only; `ended` is set by the thread that waits, as the opener ends.
struct RunningOpener {
  std::vector<std::function<void(bool)>> asking;
  std::optional<bool> told;  // the answer given, once given
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
};

std::map<std::string, std::shared_ptr<RunningOpener>>& runningOpeners() {
  static std::map<std::string, std::shared_ptr<RunningOpener>> running;
  return running;
}

// Joins the running opener of the link, or starts one; `ended` (may be empty) learns its answer
// once, on the main queue. False when none could start (`ended` then learns so too).
bool openOnce(const std::string& url, std::function<void(bool taken)> ended) {
  auto& loop = foundation::RunLoop::main();
  // A press while the opener of the same link still runs starts no other: it learns what that
  // one answers (at once when it has answered already). Pressed again and again, a hanging
  // opener would otherwise pile up processes and the threads that wait for them.
  auto& running = runningOpeners();
  if (auto it = running.find(url); it != running.end()) {
    if (!it->second->ended->load()) {
      if (it->second->told) {
        loop.post([ended, taken = *it->second->told] {
          if (ended) ended(taken);
        });
      } else {
        it->second->asking.push_back(std::move(ended));
      }
      return true;
    }
    // Ended, its answer maybe still on its way: the wait holds the record, so that answer still
    // reaches those who asked. This press starts anew.
    running.erase(it);
  }
  std::string program;
  const auto pid = startOpener(url, program);
  if (!pid) {
    loop.post([ended] {
      if (ended) ended(false);
    });
    return false;
  }
  auto opener = std::make_shared<RunningOpener>();
  opener->asking.push_back(std::move(ended));
  running[url] = opener;
  // Whichever comes first tells: the opener's end, or its still running after a while. Both
  // answers arrive on the main queue, where the opener's record is read.
  auto tell = [](RunningOpener& opener, bool taken) {
    if (opener.told) return;
    opener.told = taken;
    for (auto& asked : std::exchange(opener.asking, {})) {
      if (asked) asked(taken);
    }
  };
  std::weak_ptr<RunningOpener> weakOpener = opener;
  loop.postAfter(DesktopOpener::kStillRunningSeconds, [weakOpener, tell, program] {
    auto opener = weakOpener.lock();
    if (!opener || opener->told) return;
    foundation::Log::info("The desktop opener still runs: taken as handed on (", program, ")");
    tell(*opener, true);
  });
  // Waiting for the opener's status blocks, so a thread of its own does it (and reaps it). Its
  // end lets the link be opened anew.
  OpenerWaits::shared().wait(*pid, program, opener->ended, [opener, url, tell](bool taken) {
    tell(*opener, taken);
    auto& running = runningOpeners();
    if (auto it = running.find(url); it != running.end() && it->second == opener) running.erase(it);
  });
  return true;
}

}  // namespace

bool DesktopOpener::open(const std::string& url) { return openOnce(url, nullptr); }

void DesktopOpener::open(const std::string& url, std::function<void(bool taken)> ended) {
  openOnce(url, std::move(ended));
}

void DesktopOpener::endWaits() {
  OpenerWaits::shared().endAll();
  // Nobody waits for the openers left running any more: a later press starts its own.
  runningOpeners().clear();
}

}  // namespace services
