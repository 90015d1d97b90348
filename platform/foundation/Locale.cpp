#include "platform/foundation/Locale.h"

#include <cstdlib>
#include <mutex>

#include <unicode/locid.h>

namespace foundation {

namespace {

struct LocaleSettings {
  std::mutex mutex;
  std::optional<std::string> current;
  std::optional<std::vector<std::string>> languages;
};

LocaleSettings& settings() {
  static LocaleSettings s;
  return s;
}

// "de_DE.UTF-8@euro" → "de_DE"; "C", "POSIX" and empty → nothing.
std::optional<std::string> fromPosixName(const char* value) {
  if (!value || !*value) return std::nullopt;
  std::string name = value;
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
  return name;
}

std::string languageTag(const std::string& posixName) {
  std::string tag = posixName;
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  return tag;
}

}  // namespace

Locale::Locale() : identifier_("en_US_POSIX") {}

Locale::Locale(std::string identifier) : identifier_(std::move(identifier)) {}

Locale Locale::current() {
  {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    if (s.current) return Locale(*s.current);
  }
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    if (auto name = fromPosixName(std::getenv(variable))) return Locale(*name);
    // An explicit "C" in LC_ALL wins over LANG.
    if (const char* v = std::getenv(variable); v && *v) break;
  }
  return Locale("en_US");
}

void Locale::setCurrent(std::optional<std::string> identifier) {
  auto& s = settings();
  std::lock_guard lock(s.mutex);
  s.current = std::move(identifier);
}

Locale Locale::posix() { return Locale("en_US_POSIX"); }

Locale Locale::root() { return Locale(""); }

std::string Locale::languageCode() const {
  return icu::Locale::createFromName(identifier_.c_str()).getLanguage();
}

std::optional<std::string> Locale::countryCode() const {
  const std::string country = icu::Locale::createFromName(identifier_.c_str()).getCountry();
  if (country.empty()) return std::nullopt;
  return country;
}

std::vector<std::string> Locale::preferredLanguages() {
  {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    if (s.languages && !s.languages->empty()) return *s.languages;
  }
  std::vector<std::string> out;
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string all = list;
    std::size_t start = 0;
    while (start <= all.size()) {
      const auto end = all.find(':', start);
      const std::string part = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (auto name = fromPosixName(part.c_str())) out.push_back(languageTag(*name));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  if (out.empty()) {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      if (auto name = fromPosixName(std::getenv(variable))) {
        out.push_back(languageTag(*name));
        break;
      }
    }
  }
  if (out.empty()) out.push_back("en");
  return out;
}

void Locale::setPreferredLanguages(std::optional<std::vector<std::string>> languages) {
  auto& s = settings();
  std::lock_guard lock(s.mutex);
  s.languages = std::move(languages);
}

}  // namespace foundation
