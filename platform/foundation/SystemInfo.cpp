/*
 * Builds a readable name for the running system from os-release text, with uname as the fallback.
 * systemVersion() picks the files to try, hands each text to releaseName(), and asks uname when
 * none gives a name. The test path is the only shared state, kept behind a mutex; results are not
 * cached, so a new path counts from the next call.
 */
#include "platform/foundation/SystemInfo.h"

#include <sys/utsname.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/Files.h"

namespace foundation {

namespace {

// The file is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaximumOsReleaseBytes = 64 * 1024;

std::mutex& pathMutex() {
  static std::mutex mutex;
  return mutex;
}

std::filesystem::path& pathForTesting() {
  static std::filesystem::path path;
  return path;
}

// One os-release value: quotes taken off, backslash escapes undone.
std::string unquoted(std::string_view value) {
  // The size check keeps a lone quote character from serving as both opening and closing quote.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    const char quote = value.front();
    value = value.substr(1, value.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
      // Backslashes are escapes in double quotes only: "a\$b" gives a$b, while 'a\$b' keeps its
      // backslash.
      if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
      text += value[i];
    }
    return text;
  }
  return std::string(value);
}

// Control characters would break the line a value is put in.
bool printable(const std::string& text) {
  // Empty counts as unprintable, so a missing key, which operator[] turns into an empty string,
  // falls through to the next choice.
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

std::string SystemInfo::systemName() {
  struct utsname name {};
  if (::uname(&name) != 0 || name.sysname[0] == '\0') return "Linux";
  return name.sysname;
}

std::optional<std::string> SystemInfo::releaseName(std::string_view osRelease) {
  std::map<std::string, std::string> values;
  while (!osRelease.empty()) {
    const auto end = osRelease.find('\n');
    std::string_view line = osRelease.substr(0, end);
    osRelease = end == std::string_view::npos ? std::string_view() : osRelease.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto equals = line.find('=');
    if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
    // A repeated key overwrites the earlier one, so the last assignment wins.
    values[std::string(line.substr(0, equals))] = unquoted(line.substr(equals + 1));
  }
  if (printable(values["PRETTY_NAME"])) return values["PRETTY_NAME"];
  if (!printable(values["NAME"])) return std::nullopt;
  // NAME=Debian with VERSION_ID=12 gives "Debian 12"; without a usable VERSION_ID, just "Debian".
  return printable(values["VERSION_ID"]) ? values["NAME"] + " " + values["VERSION_ID"] : values["NAME"];
}

std::string SystemInfo::systemVersion() {
  std::filesystem::path given;
  {
    std::lock_guard lock(pathMutex());
    // Copied under the lock so that the file reads below run without holding it.
    given = pathForTesting();
  }
  const std::vector<std::filesystem::path> candidates =
      given.empty() ? std::vector<std::filesystem::path>{"/etc/os-release", "/usr/lib/os-release"}
                    : std::vector<std::filesystem::path>{given};
  for (const auto& path : candidates) {
    auto text = Files::read(path, kMaximumOsReleaseBytes);
    if (!text.ok()) continue;
    // A file that reads well but names nothing does not end the search.
    if (auto name = releaseName(text.value())) return *name;
  }
  struct utsname name {};
  if (::uname(&name) != 0) return systemName();
  return std::string(name.sysname) + " " + name.release;
}

void SystemInfo::setOsReleasePathForTesting(std::filesystem::path path) {
  std::lock_guard lock(pathMutex());
  pathForTesting() = std::move(path);
}

}  // namespace foundation
