#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/SandboxFixture.h"
#include "platform/ui/Image.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Waits on the other processes (Xvfb, the scene host, the application): what a loaded 2-CPU
// machine may take for what comes in a second on a quiet one. A wait that ends by its line costs
// nothing more; only a failing test waits it out.
constexpr double kProcessWait = 60;
// A whole run of the application (started, logged in, its run of seconds, its screenshot).
constexpr double kAppRunWait = 120;
// Xvfb started again when its display turned out to be another's.
constexpr int kServerTries = 5;
// The most of a picture's pixels that may differ between the window and the headless render.
constexpr double kAlike = 0.002;

std::optional<std::string> findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    const auto colon = dirs.find(':', at);
    const std::string dir = dirs.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    const auto candidate = std::filesystem::path(dir) / name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return std::nullopt;
}

// A child process of the test with its standard input and output on pipes (its errors too with
// `withErrors`: the application's log lines), held by the test's process guard. The environment
// given replaces the test's variables of the same names (a developer's DISPLAY must not win over
// the test's own). Its end comes with its owner's, also when an assertion ends the test midway:
// asked to end, killed when it has not within a bound, and reaped, so that no process outlives
// its test.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int extraFd = -1,
        bool withErrors = false)
      : name_(argv.empty() ? std::string() : std::filesystem::path(argv.front()).filename().string()) {
    int in[2], out[2];
    if (argv.empty() || ::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (withErrors) posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, extraFd);
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::set<std::string> given;
    for (const auto& e : extraEnv) given.insert(nameOf(e));
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (!given.count(nameOf(*e))) env.emplace_back(*e);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    process_.emplace(ChildProcess::spawn(argv, env, &actions));
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    // Its end is seen on a pidfd; where the system has none, by looking now and then.
    if (started()) pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid(), 0));
  }
  ~Child() {
    end();
    for (int fd : {input_, output_, pidFd_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return process_ && process_->started(); }
  pid_t pid() const { return process_ ? process_->pid() : -1; }
  void send(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] auto n = ::write(input_, text.data(), text.size());
  }
  // The next line starting with `prefix` (the lines before it are kept in seen()).
  std::optional<std::string> waitForLine(const std::string& prefix, double seconds = kProcessWait) {
    const auto limit = deadline(seconds);
    while (true) {
      for (auto end = buffer_.find('\n'); end != std::string::npos; end = buffer_.find('\n')) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        seen_.push_back(line);
        if (line.rfind(prefix, 0) == 0) return line;
      }
      const auto left = millisecondsUntil(limit);
      if (left <= 0 || outputEnded_) return std::nullopt;
      pollfd p{output_, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) return std::nullopt;
      if (!readOutput()) return std::nullopt;
    }
  }
  const std::vector<std::string>& seen() const { return seen_; }
  // What it wrote that no waitForLine() took yet.
  const std::string& unread() const { return buffer_; }
  // Its exit status once it has ended (-1 when a signal ended it), or nothing when it still runs
  // after `seconds`. Its output is read meanwhile, so that a full pipe does not hold it.
  std::optional<int> waitForExit(double seconds = kProcessWait) {
    if (endBy(deadline(seconds))) return process_->exitCode().value_or(-1);
    return std::nullopt;
  }
  // Asks it to end (SIGTERM, which the application takes as a quit); when it has not ended within
  // kProcessWait, the guard kills and reaps it.
  void end() {
    if (!started() || process_->ended()) return;
    process_->signal(SIGTERM);
    if (endBy(deadline(kProcessWait))) return;
    std::cerr << name_ << " (pid " << pid() << ") did not end within " << kProcessWait << " s of SIGTERM; killed" << std::endl;
    process_.reset();
  }

 private:
  static Clock::time_point deadline(double seconds) {
    return Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  }
  static int millisecondsUntil(Clock::time_point limit) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
  }
  // Appends what its output holds now; false once the output has ended.
  bool readOutput() {
    char chunk[4096];
    const auto n = ::read(output_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) return true;
    outputEnded_ = true;
    return false;
  }
  // Waits until `limit` for its end, reading its output meanwhile; true once it has ended (and the
  // guard has reaped it) and what it wrote before has been read.
  bool endBy(Clock::time_point limit) {
    if (!started()) return false;
    while (true) {
      if (process_->ended()) {
        // It may have written and ended before a look at its output (a loaded machine).
        while (!outputEnded_) {
          pollfd p{output_, POLLIN, 0};
          if (::poll(&p, 1, std::min(millisecondsUntil(limit), 1000)) <= 0 || !readOutput()) break;
        }
        return true;
      }
      const int left = millisecondsUntil(limit);
      if (left <= 0) return false;
      pollfd fds[2] = {{pidFd_, POLLIN, 0}, {outputEnded_ ? -1 : output_, POLLIN, 0}};
      if (::poll(fds, 2, pidFd_ >= 0 ? left : std::min(left, 100)) > 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
        readOutput();
      }
    }
  }

  std::string name_;
  std::optional<ChildProcess> process_;
  int input_ = -1, output_ = -1, pidFd_ = -1;
  bool outputEnded_ = false;
  std::string buffer_;
  std::vector<std::string> seen_;
};

// Share of pixels whose colour differs by more than a small tolerance.
double differingShare(const ui::Image& a, const ui::Image& b) {
  if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return 1;
  std::size_t differing = 0;
  for (int y = 0; y < a.pixelHeight(); ++y) {
    for (int x = 0; x < a.pixelWidth(); ++x) {
      const ui::Color p = a.pixelAt(x, y), q = b.pixelAt(x, y);
      if (std::abs(p.red - q.red) > 0.06 || std::abs(p.green - q.green) > 0.06 || std::abs(p.blue - q.blue) > 0.06) ++differing;
    }
  }
  return double(differing) / (double(a.pixelWidth()) * a.pixelHeight());
}

// Where the pictures of a failed comparison are kept: the test's own folder goes with the test.
// The build's Testing folder when the build names it, else the temporary folder; a folder per
// case and process.
std::filesystem::path keptFolder() {
#ifdef MC_KEPT_PICTURES
  const std::filesystem::path root = MC_KEPT_PICTURES;
#else
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "window-test-pictures";
#endif
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return root / (std::string(test ? test->name() : "window-test") + "-" + std::to_string(::getpid()));
}

// Copies `pictures` and writes `texts` (name, content: the runs' output) into keptFolder(); says
// where they are, for the failure's message.
std::string keepForLooking(const std::vector<std::filesystem::path>& pictures,
                           const std::vector<std::pair<std::string, std::string>>& texts = {}) {
  const auto folder = keptFolder();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return "; the pictures could not be kept (" + folder.string() + ": " + error.message() + ")";
  std::string kept;
  for (const auto& picture : pictures) {
    std::filesystem::copy_file(picture, folder / picture.filename(), std::filesystem::copy_options::overwrite_existing, error);
    kept += "\n  " + (folder / picture.filename()).string() + (error ? " (not kept: " + error.message() + ")" : "");
  }
  for (const auto& [name, text] : texts) {
    std::ofstream(folder / name) << text;
    kept += "\n  " + (folder / name).string();
  }
  return "; kept for looking at:" + kept;
}

// A connection to the X display's socket at `address` (abstract when it starts with a NUL), or -1
// when nothing there takes one.
int connectDisplaySocket(const std::string& address) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un to{};
  to.sun_family = AF_UNIX;
  std::memcpy(to.sun_path, address.data(), std::min(address.size(), sizeof to.sun_path - 1));
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), length) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether display `number` is the X server `server`'s, and it answers: each of its sockets that
// takes a connection (the abstract one the X libraries try first, then the file) is that
// process's, and an X connection's setup on it succeeds. Another server may hold the number's
// socket file (Xvfb then still reports the number), and clients would draw there.
bool displayAnswersFrom(const std::string& number, pid_t server, double seconds) {
  const std::string path = "/tmp/.X11-unix/X" + number;
  int usable = -1;
  for (const std::string& address : {std::string(1, '\0') + path, path}) {
    const int fd = connectDisplaySocket(address);
    if (fd < 0) continue;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid != server) {
      ::close(fd);
      if (usable >= 0) ::close(usable);
      return false;
    }
    if (usable < 0) {
      usable = fd;
    } else {
      ::close(fd);
    }
  }
  if (usable < 0) return false;
  // The setup request of the X protocol, version 11.0, little-endian, no authorisation (Xvfb
  // started without -auth takes local clients); the answer's first byte is 1 on success.
  const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  bool answered = false;
  if (::write(usable, setup, sizeof setup) == static_cast<ssize_t>(sizeof setup)) {
    pollfd p{usable, POLLIN, 0};
    unsigned char status = 0;
    answered = ::poll(&p, 1, static_cast<int>(seconds * 1000)) > 0 && ::read(usable, &status, 1) == 1 && status == 1;
  }
  ::close(usable);
  return answered;
}

// Under the sanitizers, no leak report from the window processes: the D-Bus library that SDL's
// input-method support loads keeps a few blocks for the life of the process, with stacks too short
// to suppress by name. Memory errors are still caught.
std::string sanitizerOptions() {
  const char* given = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (given && *given ? std::string(given) + ":" : "") + "detect_leaks=0";
}

// The scene in a real window on a virtual X server, driven with xdotool as a person would.
class WindowSceneTest : public SandboxFixture {
 protected:
  void SetUp() override {
    SandboxFixture::SetUp();
    xvfb_ = findProgram("Xvfb");
    xdotool_ = findProgram("xdotool");
    folder_ = std::filesystem::temp_directory_path() / ("window-scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    host_.reset();
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    SandboxFixture::TearDown();
  }
  // Starts Xvfb on a display it picks itself (it reports the number once it accepts clients),
  // tall enough for the phone at two pixels a point (a window that does not fit is drawn smaller).
  // Two Xvfb starting at once (the other window test, another suite) may both try the same free
  // display: the one that loses ends without a number, or reports a number whose socket another
  // server holds; either is started again. The display is taken only once this Xvfb answers on it.
  bool startServer() {
    for (int attempt = 0; attempt < kServerTries; ++attempt) {
      if (startServerOnce()) return true;
      server_.reset();
    }
    return false;
  }
  bool startServerOnce() {
    int ready[2];
    if (::pipe(ready) != 0) return false;
    server_ = std::make_unique<Child>(std::vector<std::string>{*xvfb_, "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                                               "1600x1440x24", "-nolisten", "tcp"},
                                      std::vector<std::string>{}, ready[1]);
    ::close(ready[1]);
    // The number comes a character at a time; all of it within the one bound.
    std::string number;
    const auto limit = Clock::now() + std::chrono::seconds(static_cast<int>(kProcessWait));
    for (pollfd p{ready[0], POLLIN, 0}; Clock::now() < limit;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
      char c;
      if (::poll(&p, 1, static_cast<int>(left)) <= 0 || ::read(ready[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(ready[0]);
    if (number.empty() || !displayAnswersFrom(number, server_->pid(), kProcessWait)) return false;
    display_ = ":" + number;
    return true;
  }
  // Runs xdotool on the test's display to its end, bounded (`search --sync` waits for ever for a
  // window that never shows); what it printed, or nothing when it failed or did not end in time.
  // Its errors are read with its output, not printed: a key sent with --window to a window that
  // the key's press closes fails on its release.
  std::optional<std::string> runXdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{*xdotool_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Child run(argv, {"DISPLAY=" + display_}, -1, true);
    if (!run.started() || run.waitForExit() != 0) return std::nullopt;
    return run.unread();
  }
  // xdotool with its arguments written out, separated by spaces.
  bool xdotool(const std::string& arguments) {
    std::vector<std::string> words;
    std::istringstream in(arguments);
    for (std::string word; in >> word;) words.push_back(word);
    return runXdotool(words).has_value();
  }
  // The id of the first window named `name` once one shows (the first line of digits xdotool
  // prints); empty when none did in time.
  std::string windowNamed(const std::string& name) {
    std::istringstream out(runXdotool({"search", "--sync", "--name", name}).value_or(""));
    for (std::string line; std::getline(out, line);) {
      if (!line.empty() && std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; })) return line;
    }
    return {};
  }
  std::string windowId() { return windowNamed("Window scene"); }
  bool click(double x, double y) { return xdotool("mousemove --window " + window_ + " " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " click 1"); }

  std::optional<std::string> xvfb_, xdotool_;
  std::filesystem::path folder_;
  std::unique_ptr<Child> server_, host_;
  std::string display_, window_;
};

TEST_F(WindowSceneTest, TypingButtonsWheelPagesAnimationScreenshotAndCloseUploadsTracking) {
  if (!xvfb_ || !xdotool_) {
    GTEST_SKIP() << "Xvfb and xdotool are needed for the tests in a real window (tools/install-deps.sh installs them)";
  }
  ASSERT_TRUE(startServer()) << "Xvfb did not answer on a display of its own in " << kServerTries << " tries, each waited for up to "
                             << kProcessWait << " s";
  host_ = std::make_unique<Child>(
      std::vector<std::string>{MC_SCENE_HOST, "--ca-file", sandbox().caFile().string(), "--tracking-url",
                               baseURL() + "tracky", "--records", (folder_ / "records").string()},
      std::vector<std::string>{"DISPLAY=" + display_, "MC_WINDOW_SCALE=1", "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
                               sanitizerOptions()});
  ASSERT_TRUE(host_->started());
  ASSERT_TRUE(host_->waitForLine("ready")) << "the window did not show";
  window_ = windowId();
  ASSERT_FALSE(window_.empty());
  host_->send("track scene-shown");
  ASSERT_TRUE(host_->waitForLine("tracked: scene-shown"));

  // Typing with the caret, keys that move it and delete.
  ASSERT_TRUE(click(100, 58));
  ASSERT_TRUE(host_->waitForLine("editing: name"));
  xdotool("type --delay 20 Hello");
  ASSERT_TRUE(host_->waitForLine("name: Hello"));
  xdotool("key Left Left BackSpace");
  ASSERT_TRUE(host_->waitForLine("name: Helo"));
  EXPECT_EQ(host_->waitForLine("name caret:"), "name caret: 2");
  host_->send("capture " + (folder_ / "caret.png").string());
  ASSERT_TRUE(host_->waitForLine("capture: written"));
  auto caret = ui::Image::fromFile((folder_ / "caret.png").string(), 1);
  ASSERT_TRUE(caret);
  int blue = 0;  // the caret, in the tint, after "He"
  for (int y = 44; y < 72; ++y) {
    for (int x = 27; x < 90; ++x) {
      const ui::Color c = caret->pixelAt(x, y);
      if (c.blue > 0.8 && c.red < 0.3 && c.green < 0.7) ++blue;
    }
  }
  EXPECT_GE(blue, 20) << "a drawn caret in the field";
  xdotool("key Tab");
  ASSERT_TRUE(host_->waitForLine("editing: city"));
  xdotool("type --delay 20 Oslo");
  ASSERT_TRUE(host_->waitForLine("city: Oslo"));

  // A button press that starts an animation: the mover is drawn between its ends on the way.
  ASSERT_TRUE(click(100, 154));
  ASSERT_TRUE(host_->waitForLine("button: Save"));
  ASSERT_TRUE(host_->waitForLine("animation: done"));
  std::vector<double> xs;
  for (const auto& line : host_->seen()) {
    if (line.rfind("mover x: ", 0) == 0) xs.push_back(std::stod(line.substr(9)));
  }
  ASSERT_GE(xs.size(), 3u) << "frames drawn while it moved";
  for (std::size_t i = 0; i < xs.size(); ++i) {
    EXPECT_GT(xs[i], 220);
    EXPECT_LT(xs[i], 335);
    if (i > 0) {
      EXPECT_GE(xs[i], xs[i - 1]);
    }
  }

  // The wheel scrolls the long table; a swipe turns the paged collection.
  xdotool("mousemove --window " + window_ + " 180 480 click --repeat 3 5");
  ASSERT_TRUE(host_->waitForLine("table offset: 120"));
  xdotool("mousemove --window " + window_ + " 300 250 mousedown 1 mousemove --window " + window_ +
          " 250 250 mousemove --window " + window_ + " 150 250 mousemove --window " + window_ + " 100 250 mouseup 1");
  EXPECT_EQ(host_->waitForLine("page:"), "page: 1");

  // Escape closes an alert through its cancel action.
  host_->send("alert");
  ASSERT_TRUE(host_->waitForLine("alert: shown"));
  xdotool("key --window " + window_ + " Escape");
  EXPECT_TRUE(host_->waitForLine("alert: cancelled"));

  // What the window shows is what the headless renderer draws of the same screen.
  host_->send("compare " + (folder_ / "window.png").string() + " " + (folder_ / "headless.png").string());
  ASSERT_TRUE(host_->waitForLine("compare: written"));
  const std::vector<std::filesystem::path> pictures{folder_ / "window.png", folder_ / "headless.png"};
  auto shown = ui::Image::fromFile(pictures[0].string(), 1);
  auto rendered = ui::Image::fromFile(pictures[1].string(), 1);
  ASSERT_TRUE(shown && rendered) << keepForLooking(pictures);
  EXPECT_EQ(shown->pixelWidth(), 375);
  EXPECT_EQ(shown->pixelHeight(), 667);
  if (const double share = differingShare(*shown, *rendered); share >= kAlike) {
    ADD_FAILURE() << share << " of the pixels differ between the window and the headless render (at most " << kAlike
                  << ")" << keepForLooking(pictures);
  }

  // The paged strip inside a page that scrolls up and down: the vertical wheel (buttons 4 and 5)
  // scrolls the page and leaves the strip on its page; the horizontal wheel (6 and 7) and Shift
  // with the vertical wheel turn the strip.
  host_->send("nest");
  ASSERT_TRUE(host_->waitForLine("nested"));
  xdotool("mousemove --window " + window_ + " 300 200 click --repeat 2 5");
  ASSERT_TRUE(host_->waitForLine("page offset: 80")) << "the vertical wheel scrolls the page";
  xdotool("mousemove --window " + window_ + " 300 200 click 7");
  EXPECT_EQ(host_->waitForLine("page:"), "page: 2");
  xdotool("mousemove --window " + window_ + " 300 200 keydown shift click 4 keyup shift");
  EXPECT_EQ(host_->waitForLine("page:"), "page: 1");
  std::string lastPageOffset;
  for (const auto& line : host_->seen()) {
    if (line.rfind("page offset: ", 0) == 0) lastPageOffset = line;
  }
  EXPECT_EQ(lastPageOffset, "page offset: 80") << "the strip's turns leave the page where it was";

  // Closing the window: to the background, the tracking file rolled and uploaded, then the end.
  xdotool("key --window " + window_ + " ctrl+q");
  ASSERT_TRUE(host_->waitForLine("tracking upload:"));
  EXPECT_EQ(host_->seen().back(), "tracking upload: done");
  EXPECT_EQ(host_->waitForExit(), 0);
  bool received = false;
  for (const auto& request : sandbox().requests("POST", "tracky")) {
    received = received || request.body.find("scene-shown") != std::string::npos;
  }
  EXPECT_TRUE(received) << "the collector received the tracking records";
}

#ifdef MC_APP
// Share of pixels that differ once both pictures are laid over black, as the window shows what
// no view covers.
double differingOverBlack(const ui::Image& a, const ui::Image& b) {
  if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return 1;
  std::size_t differing = 0;
  for (int y = 0; y < a.pixelHeight(); ++y) {
    for (int x = 0; x < a.pixelWidth(); ++x) {
      const ui::Color p = a.pixelAt(x, y), q = b.pixelAt(x, y);
      if (std::abs(p.red * p.alpha - q.red * q.alpha) > 0.06 || std::abs(p.green * p.alpha - q.green * q.alpha) > 0.06 ||
          std::abs(p.blue * p.alpha - q.blue * q.alpha) > 0.06) {
        ++differing;
      }
    }
  }
  return double(differing) / (double(a.pixelWidth()) * a.pixelHeight());
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

bool contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// The application itself in its window, logged in against the stand-in of its demo run.
TEST_F(WindowSceneTest, MerchantAppShowsInItsWindowWhatTheHeadlessRunRendersAndClosingUploadsTracking) {
  if (!xvfb_ || !xdotool_) {
    GTEST_SKIP() << "Xvfb and xdotool are needed for the tests in a real window (tools/install-deps.sh installs them)";
  }
  ASSERT_TRUE(startServer()) << "Xvfb did not answer on a display of its own in " << kServerTries << " tries, each waited for up to "
                             << kProcessWait << " s";
  const std::vector<std::string> env{"DISPLAY=" + display_, "MC_WINDOW_SCALE=2", "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
                                     sanitizerOptions()};
  const auto shot = (folder_ / "app-window.png").string(), headless = (folder_ / "app-headless.png").string();

  // Both runs against the test's stand-in, the same data for each: in the window the demo's own
  // stand-in would have a customer send a booking request 8 s after the start, which the headless
  // run never shows. The start's two pop-ups, the status check's "Update" alert and the
  // marketplace's message, come in the order their answers come, which a loaded machine decides:
  // each run is brought to the same state whichever came first, the message answered "Not now"
  // whenever it shows and "Update" seen on top, where it stays. The window run's status answer
  // is held back 4 s, so that its message comes first, while the headless run takes them as they
  // come ("Update" first on a quiet machine): the state reached must not depend on the order.
  // The screenshot is taken at rest: once no answer is awaited and nothing moves, the
  // dashboard's ring too, which fills in 200 steps of a 0.01 s timer (two seconds on a quiet
  // machine) that fall behind the clock on a loaded one, each step a frame drawn in the window;
  // both pictures must show it full.
  const std::vector<std::string> demo{MC_APP, "--demo", "--server", baseURL(), "--ca-file", sandbox().caFile().string(),
                                      "--step", "maybe:Not now", "--step", "see:Update", "--run-seconds", "2"};
  auto run = [&demo](std::vector<std::string> more) {
    more.insert(more.begin(), demo.begin(), demo.end());
    return more;
  };
  const std::string updateOnTop = "alert on screen: \"Update\"";
  sandbox().script("GET", "mx/v1/mobile/groundcontrol", sandbox::Fault::delay(4));
  Child windowed(run({"--screenshot", shot}), env, -1, true);
  ASSERT_TRUE(windowed.waitForLine("merchant-app: finished", kAppRunWait)) << joined(windowed.seen());
  EXPECT_EQ(windowed.waitForExit(), 0) << joined(windowed.seen()) << windowed.unread();
  EXPECT_TRUE(contains(windowed.seen(), ": window open"));
  EXPECT_FALSE(contains(windowed.seen(), "the screen was not at rest")) << joined(windowed.seen());
  EXPECT_FALSE(sandbox().requests("POST", "v2/oauth/access_token").empty()) << "the login reached the stand-in";
  EXPECT_TRUE(contains(windowed.seen(), updateOnTop)) << joined(windowed.seen());

  sandbox().reset();
  Child plain(run({"--headless", "--screenshot", headless}), env, -1, true);
  ASSERT_TRUE(plain.waitForLine("merchant-app: finished", kAppRunWait)) << joined(plain.seen());
  EXPECT_EQ(plain.waitForExit(), 0) << joined(plain.seen()) << plain.unread();
  EXPECT_FALSE(contains(plain.seen(), "the screen was not at rest")) << joined(plain.seen());
  EXPECT_TRUE(contains(plain.seen(), updateOnTop)) << joined(plain.seen());
  const auto keep = [&] {
    return keepForLooking({shot, headless}, {{"app-window-run.txt", joined(windowed.seen()) + windowed.unread()},
                                             {"app-headless-run.txt", joined(plain.seen()) + plain.unread()}});
  };
  auto shown = ui::Image::fromFile(shot, 2), rendered = ui::Image::fromFile(headless, 2);
  ASSERT_TRUE(shown && rendered) << keep();
  EXPECT_EQ(shown->pixelWidth(), 750);
  if (const double share = differingOverBlack(*shown, *rendered); share >= kAlike) {
    ADD_FAILURE() << share << " of the pixels differ between the window's picture and the headless run's (at most "
                  << kAlike << ")" << keep();
  }

  // Until closed: the window's close rolls and uploads the tracking file before the end.
  Child app({MC_APP, "--demo"}, env, -1, true);
  ASSERT_TRUE(app.waitForLine("step: marketplace messages check", kAppRunWait)) << joined(app.seen());
  // The close must find tracking records to roll and upload: once the push channels are
  // registered, the demo's customer sends a booking request (8 s on), whose push the application
  // tracks as it arrives and then tells with the notification's sound.
  ASSERT_TRUE(app.waitForLine("INFO Vibrate", kAppRunWait)) << joined(app.seen());
  const std::string id = windowNamed("Merchant Companion");
  ASSERT_FALSE(id.empty());
  xdotool("mousemove --window " + id + " 40 40 key --window " + id + " ctrl+w");
  ASSERT_TRUE(app.waitForLine("merchant-app: finished", kAppRunWait)) << joined(app.seen());
  EXPECT_EQ(app.waitForExit(), 0) << joined(app.seen()) << app.unread();
  // The quit waits for the upload 0.8 s at most: a loaded machine may not finish it by then, and
  // the application then says that its files stay for the next start. Either is sound; silence is not.
  const bool uploaded = contains(app.seen(), "stand-in received POST /tracky");
  const bool keptForNextStart = contains(app.seen(), "the tracking upload did not finish; its files stay for the next start");
  EXPECT_TRUE(uploaded || keptForNextStart) << joined(app.seen());
}
#endif

}  // namespace
