/*
 * Turns the command line into an AppOptions value, or into nothing plus an error text. parse walks
 * the arguments once, left to right, sorts each into link, flag or option with a value, and passes
 * numbers and dates to small readers that refuse a text unless the whole of it fits. The first
 * argument that does not fit ends the walk, and the options gathered so far are dropped. No state
 * outlives a call.
 */
#include "app/AppOptions.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include "platform/foundation/Url.h"

namespace {

// A finite number from 0 up.
std::optional<double> nonNegative(const std::string& text) {
  // from_chars reads the same in every locale and skips no leading space, so " 5" fails. The text
  // must be used up to its end: "5s" stops at the s and is refused. isfinite is needed as well,
  // since "inf" and "nan" parse without an error.
  double value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value) || value < 0) return std::nullopt;
  return value;
}

// Exactly `digits` decimal digits at `at`, within bounds.
std::optional<int> number(const std::string& text, std::size_t at, std::size_t digits, int low, int high) {
  // Checked before the pointers are formed: from_chars must not be given a range that runs past
  // the text.
  if (at + digits > text.size()) return std::nullopt;
  int value = 0;
  const auto* begin = text.data() + at;
  const auto [ptr, ec] = std::from_chars(begin, begin + digits, value);
  // A short read is refused too: in "1x" for a two-digit month from_chars stops after the 1
  // without an error, one character before the expected end.
  if (ec != std::errc() || ptr != begin + digits || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int64_t> AppOptions::parseDate(const std::string& text) {
  // Only two lengths pass, 10 for a day and 20 for a day with its time, so the fixed positions
  // indexed below lie within the text.
  if (text.size() != 10 && text.size() != 20) return std::nullopt;
  // Years start at 1970, so a result is never below zero. The day's range is the same for every
  // month; the real length of the month is tested after timegm.
  const auto year = number(text, 0, 4, 1970, 9999);
  const auto month = number(text, 5, 2, 1, 12);
  const auto day = number(text, 8, 2, 1, 31);
  if (!year || !month || !day || text[4] != '-' || text[7] != '-') return std::nullopt;
  // Kept for a day without a time: "1970-01-02" gives 86400 + 43200 = 129600.
  int hour = 12, minute = 0, second = 0;
  if (text.size() == 20) {
    const auto h = number(text, 11, 2, 0, 23);
    const auto m = number(text, 14, 2, 0, 59);
    const auto s = number(text, 17, 2, 0, 59);
    if (!h || !m || !s || text[10] != 'T' || text[13] != ':' || text[16] != ':' || text[19] != 'Z') return std::nullopt;
    hour = *h;
    minute = *m;
    second = *s;
  }
  std::tm parts{};
  // tm counts years from 1900 and months from 0: 2024-03 becomes 124 and 2.
  parts.tm_year = *year - 1900;
  parts.tm_mon = *month - 1;
  parts.tm_mday = *day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // Reads the parts as UTC, whatever the machine's time zone, and writes the normalised date back
  // into parts, which the next test needs: 2023-04-31 comes back as 1 May, so day and month no
  // longer match.
  const std::time_t seconds = ::timegm(&parts);
  // timegm moves 31 February into March: such a day does not exist.
  if (parts.tm_mday != *day || parts.tm_mon != *month - 1) return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

std::optional<AppOptions> AppOptions::parse(const std::vector<std::string>& arguments, std::string& error) {
  AppOptions options;
  // Set by the first "--" for the rest of the walk; every later argument then counts as a link, a
  // second "--" too.
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Not an option: the link ("--" ends the options, for a link that starts with "-").
    if (optionsEnded || argument.empty() || argument.front() != '-' || argument == "-") {
      if (options.link) {
        error = "only one link may be given";
        return std::nullopt;
      }
      options.link = argument;
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = argument;
    std::optional<std::string> inlineValue;
    // Only a name with two dashes is split, and at its first "=": "--step=type:a=b" gives --step
    // and "type:a=b". "-h=1" stays whole and ends as an unknown option.
    if (const auto equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      inlineValue = argument.substr(equals + 1);
    }
    // Gives the joined value if there is one, else the next argument, moving i past it so that the
    // loop does not read it again as an option or a link. A call can use up an argument, so it is
    // made once, and only for options that take a value.
    const auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };

    // Has to agree with the branches further down. A name missing here never reaches its branch,
    // and a name listed here without a branch falls into the last else and is read as
    // --run-seconds.
    const bool takesValue =
        name == "--settings-dir" || name == "--idiom" || name == "--server" || name == "--ca-file" ||
        name == "--status-host" || name == "--tracking-host" || name == "--log-host" || name == "--web-host" ||
        name == "--run-seconds" || name == "--screenshot" || name == "--camera-images" || name == "--step" ||
        name == "--screenshot-scale" || name == "--date";
    // Keeps "--demo=no" from switching the demo on: a value given to a flag is refused, not
    // ignored.
    if (inlineValue && !takesValue) {
      error = name + " takes no value";
      return std::nullopt;
    }
    // The walk goes on after --help and --version, so a wrong argument behind them still fails the
    // whole command line.
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--demo") {
      options.demo = true;
    } else if (name == "--signed-out") {
      options.signedOut = true;
    } else if (name == "--module-launcher") {
      options.moduleLauncher = true;
    } else if (name == "--headless") {
      options.headless = true;
    } else if (takesValue) {
      const auto given = value();
      // Catches both an option at the very end and an empty value, as in "--server=", so the
      // branches below get a text that is not empty.
      if (!given || given->empty()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      if (name == "--step") {
        auto step = UIStep::parse(*given, error);
        if (!step) return std::nullopt;
        // Steps add up in the order given. The other options with a value hold one, and a repeat
        // replaces it: "--idiom phone --idiom tablet" leaves the tablet.
        options.steps.push_back(std::move(*step));
      } else if (name == "--settings-dir") {
        options.settingsDirectory = given;
      } else if (name == "--idiom") {
        if (*given == "phone") {
          options.idiom = ui::UserInterfaceIdiom::Phone;
        } else if (*given == "tablet") {
          options.idiom = ui::UserInterfaceIdiom::Pad;
        } else {
          error = "--idiom is \"phone\" or \"tablet\"";
          return std::nullopt;
        }
      } else if (name == "--server") {
        // Said at once: taken as it is, a wrong address would show only when the login fails.
        const auto url = foundation::Url::parse(*given);
        if (!url || url->scheme() != "https" || url->host().empty()) {
          error = "--server " + *given + ": not an https address (https://host:port/)";
          return std::nullopt;
        }
        options.serverURL = given;
      } else if (name == "--ca-file") {
        options.caFile = given;
      } else if (name == "--status-host") {
        options.statusHost = given;
      } else if (name == "--tracking-host") {
        options.trackingHost = given;
      } else if (name == "--log-host") {
        options.logHost = given;
      } else if (name == "--web-host") {
        options.webHost = given;
      } else if (name == "--screenshot") {
        options.screenshot = given;
      } else if (name == "--camera-images") {
        options.cameraImages = given;
      } else if (name == "--date") {
        options.clockStart = parseDate(*given);
        if (!options.clockStart) {
          error = "--date is yyyy-MM-dd or yyyy-MM-ddTHH:mm:ssZ (UTC)";
          return std::nullopt;
        }
      } else if (name == "--screenshot-scale") {
        const auto scale = nonNegative(*given);
        // Both ends are valid. The comparison needs a real number, which nonNegative ensures: for
        // a NaN neither test would hold and it would pass.
        if (!scale || *scale < 0.25 || *scale > 4) {
          error = "--screenshot-scale is a number from 0.25 to 4";
          return std::nullopt;
        }
        options.screenshotScale = scale;
      } else {
        // What is left of the listed names is --run-seconds. Zero is accepted and differs from
        // leaving the option out, which keeps runSeconds empty.
        options.runSeconds = nonNegative(*given);
        if (!options.runSeconds) {
          error = "--run-seconds needs a number of seconds from 0 up";
          return std::nullopt;
        }
      }
    } else {
      error = "unknown option " + argument;
      return std::nullopt;
    }
  }
  // Combinations are not judged here: --demo with --server, for one, is sorted out by
  // DemoRun::start.
  return options;
}

std::string AppOptions::misuse(const std::string& error) {
  return "merchant-app: " + error + "\nSee 'merchant-app --help' for the options.\n";
}

// Only the first line uses program; the names in the rest, like the one in misuse, are fixed. The
// adjacent literals join into one at compile time, so each line needs its own \n. Option names and
// ranges are repeated by hand: a change to them in parse has to be made here as well.
std::string AppOptions::usage(const std::string& program) {
  return "Usage: " + program + " [OPTIONS] [LINK]\n"
         "\n"
         "The merchant companion application. It opens a window when a display is available.\n"
         "\n"
         "LINK is a marketplace link to open (https://HOST/merchant/center/... or\n"
         "merchant-companion://merchant/center/...); while an instance runs with the same\n"
         "settings folder, the link is handed to it and this one exits.\n"
         "\n"
         "Options:\n"
         "  --settings-dir DIR    where the user defaults and the secret store are kept; with\n"
         "                        --demo, DIR itself as it is (nothing emptied; the demo's login\n"
         "                        and files stay there)\n"
         "  --idiom phone|tablet  the device idiom (phone by default; F2 in the window switches,\n"
         "                        F3 rotates)\n"
         "  --server URL          server override: every server of the defaults file answers at\n"
         "                        this https address\n"
         "  --ca-file PATH        an extra certificate authority to trust (PEM), besides the\n"
         "                        system's\n"
         "  --status-host HOST    host[:port] of the remote status service\n"
         "  --tracking-host HOST  host[:port] of the event-tracking upload and the analytics\n"
         "                        collector\n"
         "  --log-host HOST       host[:port] of the log service; its lines travel in the\n"
         "                        event-tracking upload, so this sets that upload's host\n"
         "  --web-host HOST       host[:port] of the merchant web site (the FAQ pages)\n"
         "  --run-seconds N       stop after N seconds, counted from the last step with --step;\n"
         "                        without it: 1 with --screenshot, else 3 with --demo --headless,\n"
         "                        else 1 after the last step with --step (in a window too), else\n"
         "                        run until the window is closed or the process interrupted\n"
         "  --headless            no window: run on the main loop only, printing what happens\n"
         "  --screenshot FILE     write what the screen shows to FILE (PNG) and exit (after\n"
         "                        --run-seconds, 1 by default, once no answer is awaited and\n"
         "                        nothing moves, waiting up to 60 s more for that)\n"
         "  --step STEP           once started, do what a person would, in the order given\n"
         "                        (repeatable): tap:TEXT taps what shows TEXT (waiting up to 15 s\n"
         "                        for it, not counting time with requests in flight),\n"
         "                        maybe:TEXT taps TEXT if it shows within 4 s and whenever it\n"
         "                        shows later, scroll:TEXT scrolls the topmost list down until TEXT\n"
         "                        shows, see:TEXT waits up to 30 s until TEXT shows, type:TEXT, return,\n"
         "                        alert:TITLE, wait:SECONDS; the run\n"
         "                        fails (status 3) when a step cannot be done. --run-seconds and\n"
         "                        --screenshot count from the last step\n"
         "  --screenshot-scale S  pixels per point of the screenshot (the screen's by default)\n"
         "  --camera-images DIR   the camera plays the PNG and JPEG pictures of DIR, by name,\n"
         "                        over and over as its frames, ten a second (front and back\n"
         "                        alike)\n"
         "  --demo                start the local marketplace stand-in in this process, point the\n"
         "                        application at it, log a demo user in and print each step; in\n"
         "                        the window a customer sends a booking request 8 s after the\n"
         "                        start; with --server, that server is the stand-in\n"
         "                        (sandbox-server) and no booking request is sent\n"
         "  --signed-out          start at the login screen with nobody logged in; a login\n"
         "                        stored in the settings folder is left as it is for a later\n"
         "                        start, unless a login made in this run replaces it (with\n"
         "                        --demo: the demo user is owner@bluedoor.example, password\n"
         "                        bluedoor-demo, country US)\n"
         "  --date DATE           the clock starts at DATE (yyyy-MM-dd, its midday UTC, or\n"
         "                        yyyy-MM-ddTHH:mm:ssZ) and runs on from there; with --demo the\n"
         "                        stand-in's demo data count from it too, so that every run shows\n"
         "                        the same dates (give a separate sandbox-server the same --date)\n"
         "  --module-launcher     developer builds: once the dashboard shows, open the module\n"
         "                        launcher over it (every module that opens on its own)\n"
         "  --version             print the version and exit\n"
         "  --help                print this text and exit\n"
         "\n"
         "An option's value may follow it (--server URL) or be joined to it (--server=URL).\n"
         "\n"
         "Environment:\n"
         "  MC_SETTINGS_DIR       the settings folder when --settings-dir is not given (else\n"
         "                        $XDG_DATA_HOME/merchant-companion, ~/.local/share/merchant-companion);\n"
         "                        --demo keeps its settings in the folder \"demo\" inside it,\n"
         "                        emptied at its start and end but for its outbox (support\n"
         "                        messages no mail program took) and its lock file\n"
         "                        merchant-app.lock (where the running demo takes links)\n"
         "  MC_WINDOW_SCALE       pixels per point of the window (2: twice the size) where the\n"
         "                        display does not report its density\n"
         "  MC_RESOURCES          the resources folder (holding Info.plist), when the one above\n"
         "                        the executable, the installed one and the build's are not wanted\n"
         "                        (when set, the only place looked at)\n";
}
