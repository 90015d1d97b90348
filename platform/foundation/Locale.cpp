/*
 * Answers which locale and languages the process should use, and splits an identifier into
 * language and region. The setters store overrides in one mutex-guarded settings object; current()
 * and preferredLanguages() copy an override out under that lock, or else read the environment
 * variables afresh without caching them. languageCode() and countryCode() first try a plain string
 * split and turn to ICU only for identifiers that the split declines.
 */
#include "platform/foundation/Locale.h"

#include <cstdlib>
#include <mutex>
#include <utility>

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
  // With neither "." nor "@" present, find_first_of gives npos and substr keeps the whole name. A
  // value such as ".UTF-8" is cut to nothing and counts as unset.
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

// "ll", "ll_CC" or "ll-CC" as the system gives them (a lowercase language of two or three letters,
// an uppercase region of two letters or three digits): split here, which spares the launch ICU's
// first locale look-up. Anything else (scripts, variants, other cases, the codes ICU replaces)
// is left to ICU.
std::optional<std::pair<std::string, std::string>> plainParts(const std::string& id) {
  const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const std::size_t separator = id.find_first_of("_-");
  const std::string language = id.substr(0, separator);
  if (language.size() < 2 || language.size() > 3) return std::nullopt;
  for (char c : language) {
    if (!lower(c)) return std::nullopt;
  }
  // These have the plain shape but are codes that ICU replaces, so splitting them here would give
  // a different language than ICU does.
  for (const char* replaced : {"in", "iw", "ji", "jw", "mo"}) {
    if (language == replaced) return std::nullopt;
  }
  // A bare language such as "de" gives an empty region, which countryCode() turns into nothing.
  if (separator == std::string::npos) return std::make_pair(language, std::string());
  const std::string region = id.substr(separator + 1);
  // "en_US" passes by letters and "es_419" by digits. "en_US_POSIX" leaves "US_POSIX" as the
  // region, fails both tests and goes to ICU.
  const bool letters = region.size() == 2 && upper(region[0]) && upper(region[1]);
  const bool digits = region.size() == 3 && digit(region[0]) && digit(region[1]) && digit(region[2]);
  if (!letters && !digits) return std::nullopt;
  return std::make_pair(language, region);
}

}  // namespace

Locale::Locale() : identifier_("en_US_POSIX") {}

Locale::Locale(std::string identifier) : identifier_(std::move(identifier)) {}

Locale Locale::current() {
  {
    // The inner block releases the lock before the environment is read.
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    if (s.current) return Locale(*s.current);
  }
  // The first variable that is set and not empty decides, even when it names no locale: LC_ALL=C
  // with LANG=de_DE.UTF-8 ends the loop and gives "en_US".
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
  if (auto parts = plainParts(identifier_)) return parts->first;
  return icu::Locale::createFromName(identifier_.c_str()).getLanguage();
}

std::optional<std::string> Locale::countryCode() const {
  std::string country;
  if (auto parts = plainParts(identifier_)) {
    country = parts->second;
  } else {
    country = icu::Locale::createFromName(identifier_.c_str()).getCountry();
  }
  if (country.empty()) return std::nullopt;
  return country;
}

std::vector<std::string> Locale::preferredLanguages() {
  {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    // An override holding an empty list counts as unset, which keeps the result from being empty.
    if (s.languages && !s.languages->empty()) return *s.languages;
  }
  std::vector<std::string> out;
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string all = list;
    std::size_t start = 0;
    // "de_DE:en" gives "de-DE", then "en". After a trailing colon start equals the size, where
    // substr is still valid and gives an empty part that fromPosixName() skips.
    while (start <= all.size()) {
      const auto end = all.find(':', start);
      const std::string part = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (auto name = fromPosixName(part.c_str())) out.push_back(languageTag(*name));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  if (out.empty()) {
    // Unlike in current(), a "C" value does not end this search: LC_ALL=C with LANG=de_DE.UTF-8
    // gives "de-DE".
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
