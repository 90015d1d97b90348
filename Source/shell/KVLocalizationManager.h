#pragma once

#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/KVFormat.h"
#include "platform/foundation/Locale.h"

// Chooses, once per process, the language the application speaks (from the system's preferred
// languages and the device's region, "en" last) and answers every user-visible text by its key
// from that language's "Localizable" table, falling back to the English table and then to the
// key itself.
class KVLocalizationManager {
 public:
  static constexpr const char* kLanguageKey = "KVLocalizationManagerLanguageKey";
  static constexpr const char* kLanguageChangedNotification = "KVLocalizationManagerLanguageChanged";

  // The process's manager, made (and its language chosen) on first use.
  static KVLocalizationManager& sharedInstance();

  // A manager that chooses its language now, from the main bundle's tables and the system's
  // languages. The application uses sharedInstance(); tests make their own.
  KVLocalizationManager();
  KVLocalizationManager(const KVLocalizationManager&) = delete;
  KVLocalizationManager& operator=(const KVLocalizationManager&) = delete;

  // The candidates, in order: language-region, the preferred language as given, language, "en".
  std::vector<std::string> appPreferedLocales() const;
  // Makes "en" the fallback table.
  void loadDefaultBundle();
  // Makes the code's table the selected one; false (and no selected table) when it has none.
  bool setLanguage(const std::string& code);

  // The text of the key; the comment is only for translators.
  std::string localizedStringForKey(const std::string& key, const std::string& comment = {}) const;
  // The text of the key in one language ("en" when none is given), without fallback.
  std::string localizedStringForKey(const std::string& key, const std::string& comment,
                                    const std::optional<std::string>& languageCode) const;

  // The language whose table was chosen ("de"), or nothing.
  std::optional<std::string> selectedLanguage() const;
  // The locale whose case rules the application's own texts follow: the chosen language's,
  // English when none was chosen (the texts are then the English table's or the keys).
  foundation::Locale textLocale() const;

 private:
  // Chooses the code's table (logged, announced) without storing the code.
  bool selectLanguage(const std::string& code);
  void chooseLanguage();
  mutable std::mutex mutex_;
  std::optional<std::string> selected_;  // the chosen localisation folder
  std::optional<std::string> default_;   // "en" when its table exists
};

// The shared manager's text for a key.
std::string KVLocalizedString(const std::string& key);
// The shared manager's text for a key, filled with arguments by KVFormat (never printf).
std::string KVLocalizedFormat(const std::string& key, std::initializer_list<KVFormatArgument> arguments);
// One of the application's own texts in capitals, or with a capital at every word's start, by the
// rules of the language it is written in, not the machine's ("Units sold" stays "UNITS SOLD" on a
// Turkish machine).
std::string KVLocalizedUppercase(const std::string& text);
std::string KVLocalizedCapitalized(const std::string& text);
