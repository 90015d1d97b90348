// The mail composer's outbox and the desktop opener's scheme rule.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/DesktopOpener.h"
#include "platform/services/MailComposer.h"
#include "tests/support/ChildProcess.h"

namespace {

using services::DesktopOpener;

// A stand-in opener's wait until its test lets it go; a test that ended before that (an assertion
// failed) has removed the folder, which ends the wait too, so that no stand-in runs on for ever.
constexpr const char* kUntilLetGo =
    "while [ ! -e \"$(dirname \"$0\")/go\" ] && [ -d \"$(dirname \"$0\")\" ]; do sleep 0.02; done\n";

// The openers are processes of their own: what a loaded 2-CPU machine may take to start them.
constexpr double kOpenerProcessWait = 60;
using services::MailComposer;
using services::MailDelivery;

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
  MailComposer::shared().setDesktopHandoff([&](const std::string& url, MailComposer::HandoffEnded ended) {
    handed.push_back(url);
    ended(true);
  });
  EXPECT_TRUE(MailComposer::shared().canSendMail());
  std::optional<foundation::Result<MailDelivery>> delivered;
  MailComposer::shared().send({"support@example.invalid", "Hi", "Line one\nLine two"},
                              [&](foundation::Result<MailDelivery> d) { delivered = std::move(d); });
  EXPECT_FALSE(delivered) << "never inside the call";
  foundation::RunLoop::main().drain();
  ASSERT_TRUE(delivered && delivered->ok()) << (delivered ? delivered->error().message : "no answer");
  EXPECT_TRUE((*delivered)->takenByMailProgram);
  const auto written = std::optional<std::filesystem::path>((*delivered)->file);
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
  MailComposer::shared().setDesktopHandoff([&](const std::string&, MailComposer::HandoffEnded ended) {
    handed = true;
    ended(true);
  });
  EXPECT_FALSE(MailComposer::shared().canSendMail());
  EXPECT_FALSE(MailComposer::shared().write({"support@example.invalid", "Hi", "x"}).ok());
  EXPECT_FALSE(MailComposer::shared().write({"", "Hi", "x"}).ok());
  int answers = 0;
  MailComposer::shared().send({"support@example.invalid", "Hi", "x"}, [&](foundation::Result<MailDelivery> d) {
    ++answers;
    EXPECT_FALSE(d.ok());
  });
  foundation::RunLoop::main().drain();
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(handed);
}

// What the sender learns: taken only when the mail program said so; a hand-off that failed, or no
// mail program set up at all, leaves the message in the outbox file only. One answer each, even
// when a hand-off answers twice or from another thread.
TEST_F(MailComposerOutboxTest, OnlyAMailProgramThatTookTheLinkCountsAsTaken) {
  enum class Handoff { Takes, Refuses, RefusesFromAThreadThenTakes, None };
  const std::pair<Handoff, bool> cases[] = {
      {Handoff::Takes, true}, {Handoff::Refuses, false}, {Handoff::RefusesFromAThreadThenTakes, false}, {Handoff::None, false}};
  for (const auto& c : cases) {
    const Handoff handoff = c.first;
    const bool taken = c.second;
    SCOPED_TRACE(static_cast<int>(handoff));
    MailComposer::shared().reset();
    if (handoff != Handoff::None) {
      MailComposer::shared().setDesktopHandoff([handoff](const std::string&, MailComposer::HandoffEnded ended) {
        if (handoff == Handoff::Takes) return ended(true);
        if (handoff == Handoff::Refuses) return ended(false);
        std::thread([ended] { ended(false); }).join();
        ended(true);
      });
    }
    int answers = 0;
    std::optional<MailDelivery> delivery;
    MailComposer::shared().send({"support@example.invalid", "Hi", "x"}, [&](foundation::Result<MailDelivery> d) {
      ++answers;
      if (d.ok()) delivery = *d;
    });
    foundation::RunLoop::main().drain();
    EXPECT_EQ(answers, 1);
    ASSERT_TRUE(delivery);
    EXPECT_EQ(delivery->takenByMailProgram, taken);
    EXPECT_TRUE(std::filesystem::is_regular_file(delivery->file));
  }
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
  for (int tries = 0; tries < kOpenerProcessWait * 100; ++tries) {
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

// The mail program's answer is the opener's exit status (xdg-email ends with 3 when no mail
// program is set up), or its still running after a while; one that cannot be started did not take
// the link. The answer comes on the main queue, never inside the call. Stand-in openers on the path.
TEST(DesktopOpenerTest, TheMailProgramsAnswerIsTheOpenersExitStatus) {
  char pattern[] = "/tmp/mc-opener-status-XXXXXX";
  ASSERT_TRUE(::mkdtemp(pattern));
  const std::filesystem::path dir = pattern;
  const std::string previousPath = ::getenv("PATH") ? ::getenv("PATH") : "";
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  struct Case {
    const char* name;
    const char* script;  // none: no opener on the path
    bool taken;
  } cases[] = {{"no method available", "exit 3", false},
               {"taken", "exit 0", true},
               {"no opener", nullptr, false},
               // Last: it still runs, and a press of the same link meanwhile would join it.
               {"a mail program in the foreground", "echo $$ > \"$(dirname \"$0\")/pid\"; exec sleep 30", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bin = dir / c.name;
    std::filesystem::create_directories(bin);
    if (c.script) {
      std::ofstream(bin / "xdg-email") << "#!/bin/sh\n" << c.script << "\n";
      ::chmod((bin / "xdg-email").c_str(), 0700);
    }
    ::setenv("PATH", (bin.string() + (c.script ? ":" + previousPath : "")).c_str(), 1);
    auto answers = std::make_shared<std::vector<bool>>();
    DesktopOpener::open("mailto:a@example.invalid?subject=Hi", [answers](bool taken) { answers->push_back(taken); });
    ::setenv("PATH", previousPath.c_str(), 1);
    EXPECT_TRUE(answers->empty()) << "never inside the call";
    if (std::string(c.name) == "a mail program in the foreground") {
      EXPECT_TRUE(loop.runUntil(
          [&] {
            pid_t pid = 0;
            return static_cast<bool>(std::ifstream(bin / "pid") >> pid) && pid > 0;
          },
          kOpenerProcessWait));
      loop.advance(DesktopOpener::kStillRunningSeconds - 0.1);
      EXPECT_TRUE(answers->empty());
      loop.advance(0.1);
    } else {
      EXPECT_TRUE(loop.runUntil([&] { return !answers->empty(); }, kOpenerProcessWait));
    }
    loop.advance(DesktopOpener::kStillRunningSeconds);
    EXPECT_EQ(*answers, std::vector<bool>{c.taken});
  }
  // The stand-in left running is ended (and reaped here, nobody waiting for it any more).
  DesktopOpener::endWaits();
  pid_t running = 0;
  std::ifstream(dir / "a mail program in the foreground" / "pid") >> running;
  if (running > 0) {
    auto opener = ChildProcess::adopt(running);
    opener.signal(SIGTERM);
    EXPECT_TRUE(opener.waitEnd(kOpenerProcessWait, "the stand-in mail program, asked to end"));
  }
  loop.reset();
  std::filesystem::remove_all(dir);
}

// The child processes of this one still running (not those ended and not yet reaped).
std::size_t childProcesses() {
  std::size_t n = 0;
  const std::string me = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state, parent;
    fields >> state >> parent;
    if (parent == me && state != "Z") ++n;
  }
  return n;
}

std::size_t threadCount() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Pressed again and again while the opener of a link still runs (an "Update" button clicked 30
// times over an opener that hangs), no other opener starts and no other thread waits: every press
// learns the running opener's answer, once. Once it has ended, the next press starts a new one; a
// link of its own starts its own. Links handed on without an answer go the same way. Stand-in
// openers on the path record each start.
TEST(DesktopOpenerTest, PressesWhileTheOpenerOfTheLinkRunsStartNoOther) {
  char pattern[] = "/tmp/mc-opener-once-XXXXXX";
  ASSERT_TRUE(::mkdtemp(pattern));
  const std::filesystem::path dir = pattern;
  const std::string previousPath = ::getenv("PATH") ? ::getenv("PATH") : "";
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  struct Case {
    const char* name;
    const char* ending;  // what the opener does once "go" exists; none: it hangs
    bool taken;
  } cases[] = {{"an opener that hangs", nullptr, true},
               {"an opener that fails after a while", "exit 3", false},
               {"an opener that takes the link after a while", "exit 0", true}};
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bin = dir / std::to_string(++number);
    std::filesystem::create_directories(bin);
    {
      std::ofstream script(bin / "xdg-open");
      script << "#!/bin/sh\necho $$ >> \"$(dirname \"$0\")/started\"\n";
      if (c.ending) {
        script << kUntilLetGo << c.ending << "\n";
      } else {
        script << "exec sleep 30\n";
      }
    }
    ::chmod((bin / "xdg-open").c_str(), 0700);
    ::setenv("PATH", (bin.string() + ":" + previousPath).c_str(), 1);
    const std::string link = "https://example.invalid/update/" + std::to_string(number);
    const std::size_t childrenBefore = childProcesses(), threadsBefore = threadCount();
    auto answers = std::make_shared<std::vector<bool>>();
    for (int press = 0; press < 30; ++press) DesktopOpener::open(link, [answers](bool taken) { answers->push_back(taken); });
    EXPECT_EQ(childProcesses(), childrenBefore + 1) << "one opener";
    EXPECT_LE(threadCount(), threadsBefore + 1) << "one thread waits for it";
    EXPECT_TRUE(answers->empty()) << "never inside the call";
    // Another link starts its own opener.
    auto otherAnswers = std::make_shared<std::vector<bool>>();
    DesktopOpener::open(link + "/other", [otherAnswers](bool taken) { otherAnswers->push_back(taken); });
    EXPECT_EQ(childProcesses(), childrenBefore + 2);
    if (c.ending) {
      std::ofstream(bin / "go") << "go\n";
      EXPECT_TRUE(loop.runUntil([&] { return answers->size() == 30 && otherAnswers->size() == 1; }, kOpenerProcessWait));
    } else {
      loop.advance(DesktopOpener::kStillRunningSeconds);
    }
    EXPECT_EQ(*answers, std::vector<bool>(30, c.taken));
    EXPECT_EQ(*otherAnswers, std::vector<bool>{c.taken});
    // Pressed again: while it still runs, the answer it gave; once it has ended, a new opener.
    answers->clear();
    DesktopOpener::open(link, [answers](bool taken) { answers->push_back(taken); });
    if (!c.ending) {
      EXPECT_EQ(childProcesses(), childrenBefore + 2) << "still the one opener of each link";
      EXPECT_TRUE(answers->empty()) << "never inside the call";
      loop.drain();
      EXPECT_EQ(*answers, std::vector<bool>{true});
      // Handed on without waiting for an answer, the same: the running opener takes the link,
      // and a link pressed that way again and again starts one.
      EXPECT_TRUE(DesktopOpener::open(link));
      for (int press = 0; press < 30; ++press) EXPECT_TRUE(DesktopOpener::open(link + "/unanswered"));
      EXPECT_EQ(childProcesses(), childrenBefore + 3);
      ::setenv("PATH", previousPath.c_str(), 1);
      DesktopOpener::endWaits();
      const auto pids = [&] {
        std::vector<pid_t> out;
        std::ifstream started(bin / "started");
        for (pid_t pid = 0; started >> pid;) out.push_back(pid);
        return out;
      };
      EXPECT_TRUE(loop.runUntil([&] { return pids().size() == 3; }, kOpenerProcessWait));
      for (pid_t pid : pids()) {
        auto opener = ChildProcess::adopt(pid);
        opener.signal(SIGTERM);
        EXPECT_TRUE(opener.waitEnd(kOpenerProcessWait, "a hanging stand-in opener, asked to end"));
      }
      continue;
    }
    EXPECT_TRUE(loop.runUntil([&] { return answers->size() == 1; }, kOpenerProcessWait));
    EXPECT_EQ(*answers, std::vector<bool>{c.taken});
    ::setenv("PATH", previousPath.c_str(), 1);
    std::ifstream started(bin / "started");
    std::size_t starts = 0;
    for (pid_t pid = 0; started >> pid;) ++starts;
    EXPECT_EQ(starts, 3u) << "the link's opener twice, the other link's once";
  }
  loop.reset();
  std::filesystem::remove_all(dir);
}

// A stand-in opener on the path for a test: it notes each start, waits until the test lets it
// go (or has removed its folder), then ends with `ending`; PATH is restored and the folder removed
// at the end.
class StandInOpener {
 public:
  explicit StandInOpener(const char* ending) {
    char pattern[] = "/tmp/mc-opener-record-XXXXXX";
    EXPECT_TRUE(::mkdtemp(pattern));
    dir_ = pattern;
    std::ofstream(dir_ / "xdg-open") << "#!/bin/sh\necho $$ >> \"$(dirname \"$0\")/started\"\n"
                                     << kUntilLetGo
                                     << ending << "\n";
    ::chmod((dir_ / "xdg-open").c_str(), 0700);
    previousPath_ = ::getenv("PATH") ? ::getenv("PATH") : "";
    ::setenv("PATH", (dir_.string() + ":" + previousPath_).c_str(), 1);
  }
  ~StandInOpener() {
    ::setenv("PATH", previousPath_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }
  void letGo() { std::ofstream(dir_ / "go") << "go\n"; }
  std::size_t starts() const {
    std::ifstream started(dir_ / "started");
    std::size_t n = 0;
    for (pid_t pid = 0; started >> pid;) ++n;
    return n;
  }

 private:
  std::filesystem::path dir_;
  std::string previousPath_;
};

// The ids of this process's threads.
std::set<std::string> threadIds() {
  std::set<std::string> ids;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ids.insert(task.path().filename().string());
  return ids;
}

// Polls a condition that another process or thread makes true, without running the main loop;
// false when it did not come within the (generous) limit.
bool waitWithoutTheLoop(const std::function<bool()>& done, double seconds = 20) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= limit) return false;
    ::usleep(5000);
  }
  return true;
}

// A press of a link whose opener has just ended, before its answer has come back to the main
// queue, starts a new opener; the presses before it still learn the first opener's answer, each
// once, and the new press learns its own.
TEST(DesktopOpenerTest, APressBetweenAnOpenersEndAndItsAnswerLosesNoEarlierAnswer) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  const std::pair<const char*, bool> cases[] = {{"exit 0", true}, {"exit 3", false}};
  int number = 0;
  for (const auto& [ending, taken] : cases) {
    SCOPED_TRACE(ending);
    StandInOpener opener(ending);
    const std::string link = "https://example.invalid/between/" + std::to_string(++number);
    const std::set<std::string> threadsBefore = threadIds();
    // Shared with the answers: one posted after a failed assertion ended the test still comes.
    auto earlier = std::make_shared<std::vector<bool>>();
    auto later = std::make_shared<std::vector<bool>>();
    for (int press = 0; press < 3; ++press) DesktopOpener::open(link, [earlier](bool t) { earlier->push_back(t); });
    std::set<std::string> waiting;
    for (const auto& id : threadIds()) {
      if (!threadsBefore.count(id)) waiting.insert(id);
    }
    ASSERT_FALSE(waiting.empty()) << "a thread waits for the opener";
    ASSERT_TRUE(waitWithoutTheLoop([&] { return opener.starts() == 1; })) << "the opener started";
    opener.letGo();
    // The thread that waited has gone: the opener has ended and its answer is posted, not yet read.
    ASSERT_TRUE(waitWithoutTheLoop([&] {
      const auto now = threadIds();
      return std::none_of(waiting.begin(), waiting.end(), [&](const std::string& id) { return now.count(id) > 0; });
    })) << "the waiting thread ended";
    EXPECT_TRUE(earlier->empty());
    DesktopOpener::open(link, [later](bool t) { later->push_back(t); });
    EXPECT_TRUE(loop.runUntil([&] { return earlier->size() == 3 && later->size() == 1; }, kOpenerProcessWait))
        << "answers: " << earlier->size() << " earlier, " << later->size() << " later";
    loop.advance(DesktopOpener::kStillRunningSeconds);
    loop.drain();
    EXPECT_EQ(*earlier, std::vector<bool>(3, taken));
    EXPECT_EQ(*later, std::vector<bool>{taken});
    EXPECT_EQ(opener.starts(), 2u) << "the press after the end started its own";
  }
  loop.reset();
}

// A link handed on without an answer asked for and the same link pressed for its answer share one
// opener, in either order; the one who asked learns its answer once.
TEST(DesktopOpenerTest, OneOpenerPerLinkWhetherItsAnswerIsAskedForOrNot) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  int number = 0;
  for (const bool handedOnFirst : {true, false}) {
    SCOPED_TRACE(handedOnFirst ? "handed on first" : "asked for first");
    StandInOpener opener("exit 0");
    const std::string link = "https://example.invalid/record/" + std::to_string(++number);
    const std::size_t childrenBefore = childProcesses();
    auto answers = std::make_shared<std::vector<bool>>();
    if (handedOnFirst) {
      EXPECT_TRUE(DesktopOpener::open(link));
      DesktopOpener::open(link, [answers](bool t) { answers->push_back(t); });
    } else {
      DesktopOpener::open(link, [answers](bool t) { answers->push_back(t); });
      EXPECT_TRUE(DesktopOpener::open(link));
    }
    EXPECT_EQ(childProcesses(), childrenBefore + 1) << "one opener";
    ASSERT_TRUE(waitWithoutTheLoop([&] { return opener.starts() >= 1; }));
    opener.letGo();
    EXPECT_TRUE(loop.runUntil([&] { return !answers->empty() && childProcesses() == childrenBefore; }, kOpenerProcessWait));
    loop.advance(DesktopOpener::kStillRunningSeconds);
    loop.drain();
    EXPECT_EQ(*answers, std::vector<bool>{true});
    EXPECT_EQ(opener.starts(), 1u);
  }
  loop.reset();
}

// The threads that wait for openers post their answers to the main loop, so the process's end
// stops them before the loop goes: once the waits are ended, no thread waits for the opener any
// more (it is this process's to reap) and no answer of one comes.
TEST(DesktopOpenerTest, EndingTheWaitsLeavesNoThreadWaitingAndNoAnswerToPost) {
  char pattern[] = "/tmp/mc-opener-end-XXXXXX";
  ASSERT_TRUE(::mkdtemp(pattern));
  const std::filesystem::path dir = pattern;
  const std::string previousPath = ::getenv("PATH") ? ::getenv("PATH") : "";
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  std::ofstream(dir / "xdg-email") << "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"; exec sleep 30\n";
  ::chmod((dir / "xdg-email").c_str(), 0700);
  ::setenv("PATH", (dir.string() + ":" + previousPath).c_str(), 1);
  const auto threads = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
  };
  const std::size_t threadsBefore = threads();
  auto answers = std::make_shared<std::vector<bool>>();
  DesktopOpener::open("mailto:a@example.invalid?subject=Hi", [answers](bool taken) { answers->push_back(taken); });
  ::setenv("PATH", previousPath.c_str(), 1);
  pid_t running = 0;
  ASSERT_TRUE(loop.runUntil([&] { return static_cast<bool>(std::ifstream(dir / "pid") >> running) && running > 0; },
                            kOpenerProcessWait));

  DesktopOpener::endWaits();
  // Nobody else waits for it now: this test ends it, however the test goes on.
  auto opener = ChildProcess::adopt(running);
  EXPECT_EQ(threads(), threadsBefore) << "the thread that waited is still there";
  opener.signal(SIGTERM);
  EXPECT_TRUE(opener.waitEnd(kOpenerProcessWait, "the opener, reaped here")) << "a thread still waited for the opener";
  loop.drain();
  EXPECT_TRUE(answers->empty());
  loop.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
