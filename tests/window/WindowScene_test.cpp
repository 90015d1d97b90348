#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// A child process with its standard input and output on pipes (its errors too with `withErrors`:
// the application's log lines).
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int extraFd = -1,
        bool withErrors = false) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (withErrors) posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, extraFd);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~Child() {
    if (input_ >= 0) ::close(input_);
    if (output_ >= 0) ::close(output_);
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void send(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] auto n = ::write(input_, text.data(), text.size());
  }
  // The next line starting with `prefix` (the lines before it are kept in seen()).
  std::optional<std::string> waitForLine(const std::string& prefix, double seconds = kProcessWait) {
    const auto limit = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (true) {
      for (auto end = buffer_.find('\n'); end != std::string::npos; end = buffer_.find('\n')) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        seen_.push_back(line);
        if (line.rfind(prefix, 0) == 0) return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{output_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char chunk[4096];
      const auto n = ::read(output_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  const std::vector<std::string>& seen() const { return seen_; }
  std::optional<int> waitForExit(double seconds = kProcessWait) {
    const auto limit = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (Clock::now() < limit) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      // Its output pipe closes when it ends: wait on that rather than on the clock.
      pollfd p{output_, POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) {
        char chunk[4096];
        if (auto n = ::read(output_, chunk, sizeof chunk); n > 0) buffer_.append(chunk, static_cast<std::size_t>(n));
      }
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1;
  bool exited_ = false;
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
    std::string number;
    pollfd p{ready[0], POLLIN, 0};
    while (::poll(&p, 1, static_cast<int>(kProcessWait * 1000)) > 0) {
      char c;
      if (::read(ready[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(ready[0]);
    if (number.empty() || !displayAnswersFrom(number, server_->pid(), kProcessWait)) return false;
    display_ = ":" + number;
    return true;
  }
  bool xdotool(const std::string& arguments) {
    const std::string command = "DISPLAY=" + display_ + " " + *xdotool_ + " " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }
  std::string windowId() {
    // Bounded: --sync alone waits for ever for a window that never shows.
    const std::string command = "DISPLAY=" + display_ + " timeout " + std::to_string(int(kProcessWait)) + " " + *xdotool_ +
                                " search --sync --name 'Window scene' 2>/dev/null";
    std::string out;
    if (FILE* f = ::popen(command.c_str(), "r")) {
      char line[64];
      if (std::fgets(line, sizeof line, f)) out = line;
      ::pclose(f);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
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
  auto shown = ui::Image::fromFile((folder_ / "window.png").string(), 1);
  auto rendered = ui::Image::fromFile((folder_ / "headless.png").string(), 1);
  ASSERT_TRUE(shown && rendered);
  EXPECT_EQ(shown->pixelWidth(), 375);
  EXPECT_EQ(shown->pixelHeight(), 667);
  EXPECT_LT(differingShare(*shown, *rendered), 0.002);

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
  // run never shows. The screenshot is taken at rest: once no answer is awaited and nothing
  // moves, the dashboard's ring too, which fills in 200 steps of a 0.01 s timer (two seconds on
  // a quiet machine) that fall behind the clock on a loaded one, each step a frame drawn in the
  // window; both pictures must show it full.
  const std::vector<std::string> demo{MC_APP, "--demo", "--server", baseURL(), "--ca-file", sandbox().caFile().string(),
                                      "--run-seconds", "2"};
  auto run = [&demo](std::vector<std::string> more) {
    more.insert(more.begin(), demo.begin(), demo.end());
    return more;
  };
  Child windowed(run({"--screenshot", shot}), env);
  ASSERT_TRUE(windowed.waitForLine("merchant-app: finished", kAppRunWait)) << joined(windowed.seen());
  EXPECT_EQ(windowed.waitForExit(), 0);
  EXPECT_TRUE(contains(windowed.seen(), ": window open"));
  EXPECT_FALSE(contains(windowed.seen(), "the screen was not at rest")) << joined(windowed.seen());
  EXPECT_FALSE(sandbox().requests("POST", "v2/oauth/access_token").empty()) << "the login reached the stand-in";
  EXPECT_TRUE(contains(windowed.seen(), "alert on screen: \"Update\"") ||
              contains(windowed.seen(), "alert waiting behind a pop-up"));

  sandbox().reset();
  Child plain(run({"--headless", "--screenshot", headless}), env);
  ASSERT_TRUE(plain.waitForLine("merchant-app: finished", kAppRunWait)) << joined(plain.seen());
  EXPECT_EQ(plain.waitForExit(), 0);
  EXPECT_FALSE(contains(plain.seen(), "the screen was not at rest")) << joined(plain.seen());
  auto shown = ui::Image::fromFile(shot, 2), rendered = ui::Image::fromFile(headless, 2);
  ASSERT_TRUE(shown && rendered);
  EXPECT_EQ(shown->pixelWidth(), 750);
  EXPECT_LT(differingOverBlack(*shown, *rendered), 0.002);

  // Until closed: the window's close rolls and uploads the tracking file before the end.
  Child app({MC_APP, "--demo"}, env, -1, true);
  ASSERT_TRUE(app.waitForLine("step: marketplace messages check", kAppRunWait)) << joined(app.seen());
  // The close must find tracking records to roll and upload: once the push channels are
  // registered, the demo's customer sends a booking request (8 s on), whose push the application
  // tracks as it arrives and then tells with the notification's sound.
  ASSERT_TRUE(app.waitForLine("INFO Vibrate", kAppRunWait)) << joined(app.seen());
  const std::string command = "DISPLAY=" + display_ + " timeout " + std::to_string(int(kProcessWait)) + " " + *xdotool_ +
                              " search --sync --name 'Merchant Companion' 2>/dev/null";
  std::string id;
  if (FILE* f = ::popen(command.c_str(), "r")) {
    char line[64];
    if (std::fgets(line, sizeof line, f)) id = line;
    ::pclose(f);
  }
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
  ASSERT_FALSE(id.empty());
  xdotool("mousemove --window " + id + " 40 40 key --window " + id + " ctrl+w");
  ASSERT_TRUE(app.waitForLine("merchant-app: finished", kAppRunWait)) << joined(app.seen());
  EXPECT_EQ(app.waitForExit(), 0);
  EXPECT_TRUE(contains(app.seen(), "stand-in received POST /tracky"));
}
#endif

}  // namespace
