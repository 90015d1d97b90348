#pragma once

#include <optional>
#include <string>
#include <vector>

namespace foundation {

// A locale by identifier ("en_US", "de_DE", "fr_FR", "en_US_POSIX", "th_TH@calendar=buddhist").
// Formatters, calendars, collators and case mapping take one.
class Locale {
 public:
  // The POSIX locale "en_US_POSIX".
  Locale();
  explicit Locale(std::string identifier);

  // The user's locale: the one set with setCurrent(), else from LC_ALL / LC_TIME / LANG
  // ("de_DE.UTF-8" → "de_DE"; "C"/"POSIX"/unset → "en_US").
  static Locale current();
  // Tests and the command line; nullopt returns to the environment.
  static void setCurrent(std::optional<std::string> identifier);
  // "en_US_POSIX": the locale of every wire format.
  static Locale posix();
  // The root locale (language-neutral collation).
  static Locale root();

  const std::string& identifier() const { return identifier_; }
  // Lower-case language code ("de"); empty for the root locale.
  std::string languageCode() const;
  // Upper-case region code ("DE"), nothing when the identifier has none.
  std::optional<std::string> countryCode() const;

  // The user's preferred languages, most preferred first, as language tags ("de-DE", "en"):
  // the list set with setPreferredLanguages(), else LANGUAGE (colon-separated), else LANG,
  // else {"en"}. Never empty.
  static std::vector<std::string> preferredLanguages();
  static void setPreferredLanguages(std::optional<std::vector<std::string>> languages);

  bool operator==(const Locale&) const = default;

 private:
  std::string identifier_;
};

}  // namespace foundation
