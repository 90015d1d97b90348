// Runs the sandbox on its own until interrupted, for the demo run and for trying requests by hand.
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <pthread.h>

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/routes/MerchantScope.h"

namespace {

void printUsage() {
  std::cout << "usage: sandbox-server [--port N] [--data DIR] [--ca-file PATH] [--date DATE]\n"
               "                      [--clock-offset SECONDS] [--force-version VERSION]\n"
               "                      [--delay PATH SECONDS]... [--quiet]\n"
               "  --port N        listen on 127.0.0.1:N (default: a free port)\n"
               "  --data DIR      folder of the demo data files (default: the repository's)\n"
               "  --ca-file PATH  where to write the CA certificate to trust (default: temporary)\n"
               "  --date DATE     run the demo clock from DATE (yyyy-MM-dd, its midday UTC, or\n"
               "                  yyyy-MM-ddTHH:mm:ssZ): the demo data's dates count from it\n"
               "  --clock-offset SECONDS\n"
               "                  run the server's clock SECONDS from this machine's (negative:\n"
               "                  behind), as a back end whose clock differs: its answers' Date\n"
               "                  and the times it records follow it (not with --date)\n"
               "  --force-version VERSION\n"
               "                  the status service retires every version older than VERSION\n"
               "                  (a required update); POST sandbox/groundcontrol changes it while\n"
               "                  running (see sandbox/README.md)\n"
               "  --delay PATH SECONDS\n"
               "                  answer every request to PATH (as logged, without the query)\n"
               "                  SECONDS late, as a slow back end does (0 to 60; repeatable)\n"
               "  --quiet         no line per request\n";
}

// Whole seconds, optionally signed, within a few years; nothing for any other text.
std::optional<std::int64_t> parseOffset(const std::string& text) {
  // A first sign is stepped over. Empty text starts at 0, so the check below turns it away just as
  // it does a lone "-".
  std::size_t at = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  // Nine digits at most keep the value within 999999999, far from overflowing. "-12" has at = 1
  // and two digits left, so it passes.
  if (at == text.size() || text.size() - at > 9) return std::nullopt;
  std::int64_t value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    value = value * 10 + (text[at] - '0');
  }
  // The text cannot be empty here, so text[0] exists: "-90" gives -90, "+90" and "90" both give
  // 90.
  return text[0] == '-' ? -value : value;
}

}  // namespace

// Exit codes: 0 after the help text or a stop by signal, 1 when the server does not start, 2 for a
// command line it cannot use.
int main(int argc, char** argv) {
  sandbox::Server::Options options;
  std::vector<std::pair<std::string, double>> delays;
  options.logRequests = true;
  // Nothing here reads the recorded requests back: keep none (the server runs for hours).
  options.keptRequests = 0;
  // Held back, like the delays, until the server has started, as both are applied to the running
  // server and not through its options.
  std::optional<std::string> forceVersion;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the following argument as the value and moves i onto it, so that the loop goes on
    // after it. At the end of the line it returns null and leaves i alone. A leading dash is no
    // obstacle, which "--clock-offset -30" needs.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--help" || arg == "-h") {
      printUsage();
      return 0;
    } else if (arg == "--port") {
      const char* value = next();
      // The comma operator prints the usage and then yields 2 as the return value.
      if (!value) return printUsage(), 2;
      options.port = std::atoi(value);
    } else if (arg == "--data") {
      const char* value = next();
      if (!value) return printUsage(), 2;
      options.dataFolder = value;
    } else if (arg == "--ca-file") {
      const char* value = next();
      if (!value) return printUsage(), 2;
      options.caFile = value;
    } else if (arg == "--date") {
      const char* value = next();
      const auto start = value ? sandbox::parseClockStart(value) : std::nullopt;
      if (!start) return printUsage(), 2;
      options.clockStart = *start;
    } else if (arg == "--clock-offset") {
      const char* value = next();
      const auto offset = value ? parseOffset(value) : std::nullopt;
      if (!offset) return printUsage(), 2;
      options.clockOffset = *offset;
    } else if (arg == "--force-version") {
      const char* value = next();
      if (!value || !*value) return printUsage(), 2;
      forceVersion = value;
    } else if (arg == "--delay") {
      // Two statements fix the order: path first, then seconds. With "--delay /a" alone, the
      // second call returns null and the usage is printed.
      const char* path = next();
      const char* value = next();
      const auto seconds = value ? parseOffset(value) : std::nullopt;
      // parseOffset also accepts negative numbers, so the range is checked here; 0 and 60 both
      // pass.
      if (!path || !seconds || *seconds < 0 || *seconds > 60) return printUsage(), 2;
      delays.emplace_back(path, static_cast<double>(*seconds));
    } else if (arg == "--quiet") {
      options.logRequests = false;
    } else {
      std::cerr << "unknown option " << arg << "\n";
      printUsage();
      return 2;
    }
  }

  // Checked after the loop, so that the two options are refused together in whichever order they
  // come.
  if (options.clockStart && options.clockOffset) {
    std::cerr << "--date and --clock-offset do not go together\n";
    return 2;
  }

  // The server's threads inherit a mask without these, so that the main thread takes them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // This has to come before the server is made, because a thread takes its mask when it is
  // created. A thread with these signals unblocked could receive one, and the default action would
  // end the process without server.stop().
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  sandbox::Server server(options);
  if (auto started = server.start(); !started.ok()) {
    std::cerr << "sandbox: " << started.error().message << "\n";
    return 1;
  }
  if (forceVersion) {
    server.data().update([&](foundation::Json& data) { data["groundControl"]["update"]["force_version"] = *forceVersion; });
  }
  // Every request to the path, of any method, for the whole run.
  for (const auto& [path, seconds] : delays) server.script("", path, sandbox::Fault::delay(seconds), 0);
  // Printed once the forced version and the delays are set, so whoever waits for this line finds
  // them in effect. The flush matters because output to a pipe is buffered and the main thread now
  // blocks.
  std::cout << "sandbox listening on " << server.baseURL() << "\n"
            << "CA file: " << server.caFile().string() << "\n"
            << std::flush;

  int received = 0;
  // A signal that came during the start is still pending and ends this wait at once. Both signals
  // lead to the same stop, so the number is not looked at.
  sigwait(&stopSignals, &received);
  server.stop();
  return 0;
}
