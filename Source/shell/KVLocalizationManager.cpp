/*
 * Tries candidate language codes until one has a string table, then answers lookups from that
 * table, the English one or the key itself. The constructor runs the whole choice, so the shared
 * manager's first use does this work and later calls read its result. The selected and default
 * codes are shared state behind the mutex; bundle lookups, logging and notification posts run
 * outside it.
 */
#include "Source/shell/KVLocalizationManager.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"

namespace {

constexpr const char* kTable = "Localizable";
constexpr const char* kEnglish = "en";

bool hasTable(const std::string& code) {
  return foundation::Bundle::main().pathForResource(kTable, "strings", {}, code).has_value();
}

std::string describe(const std::vector<std::string>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ", ";
    out += "\"" + list[i] + "\"";
  }
  return out + "]";
}

}  // namespace

KVLocalizationManager& KVLocalizationManager::sharedInstance() {
  static KVLocalizationManager manager;
  return manager;
}

KVLocalizationManager::KVLocalizationManager() { chooseLanguage(); }

void KVLocalizationManager::chooseLanguage() {
  const auto candidates = appPreferedLocales();
  foundation::Log::info(KVFormat::format("Laguages preference: %@", {describe(candidates)}));
  loadDefaultBundle();
  std::string tried;
  for (const auto& code : candidates) {
    tried = code;
    // A failed try leaves no language selected, so if even the last candidate has no table,
    // lookups start from the unlocalised one.
    if (selectLanguage(code)) break;
  }
  // Only the code last tried is kept: one write at launch, none when it is the stored one.
  (void)foundation::UserDefaults::standard().setString(kLanguageKey, tried);
}

std::vector<std::string> KVLocalizationManager::appPreferedLocales() const {
  auto& defaults = foundation::UserDefaults::standard();
  // An override stored in our own domain would hide the system's list.
  (void)defaults.removeObject("AppleLanguages");
  std::string preferred;
  if (auto languages = defaults.stringArray("AppleLanguages"); languages && !languages->empty())
    preferred = languages->front();
  else
    preferred = foundation::Locale::preferredLanguages().front();
  // Cuts at the first dash, so "zh-Hans-CN" gives "zh"; a code without a dash is used whole.
  const auto dash = preferred.find('-');
  const std::string language = dash == std::string::npos ? preferred : preferred.substr(0, dash);
  const auto region = foundation::Locale::current().countryCode();
  // With "de-AT" preferred and region "CH" this gives "de-CH", "de-AT", "de", "en". Without a
  // region the bare language comes first. Repeats may occur ("en-US" in the US gives it twice);
  // they only cost another failed try.
  return {region ? language + "-" + *region : language, preferred, language, kEnglish};
}

void KVLocalizationManager::loadDefaultBundle() {
  const bool found = hasTable(kEnglish);
  {
    std::lock_guard lock(mutex_);
    default_ = found ? std::optional<std::string>(kEnglish) : std::nullopt;
  }
  if (!found) foundation::Log::warning("Default localized resources not found");
}

bool KVLocalizationManager::setLanguage(const std::string& code) {
  const bool found = selectLanguage(code);
  (void)foundation::UserDefaults::standard().setString(kLanguageKey, code);
  return found;
}

bool KVLocalizationManager::selectLanguage(const std::string& code) {
  foundation::Log::info(KVFormat::format("Setting language to '%@'", {code}));
  // An empty code is refused without a lookup, so it never counts as a chosen language.
  const bool found = !code.empty() && hasTable(code);
  {
    std::lock_guard lock(mutex_);
    selected_ = found ? std::optional<std::string>(code) : std::nullopt;
  }
  if (!found) foundation::Log::warning("Localized resources not found");
  // Posted on failure too, because an earlier selection has then been cleared. The lock is already
  // released, so an observer that asks for a text during the post does not deadlock on the
  // non-recursive mutex.
  foundation::NotificationCenter::defaultCenter().post(kLanguageChangedNotification);
  return found;
}

std::string KVLocalizationManager::localizedStringForKey(const std::string& key,
                                                         const std::string& /*comment*/) const {
  std::optional<std::string> selected;
  std::optional<std::string> fallback;
  {
    // Both codes are copied under one lock, so a lookup works with a matching pair even if another
    // thread changes the language meanwhile.
    std::lock_guard lock(mutex_);
    selected = selected_;
    fallback = default_;
  }
  const auto& bundle = foundation::Bundle::main();
  // Without a chosen language, the resources' own unlocalised table.
  const std::string text = bundle.localizedString(key, key, kTable, selected.value_or(std::string()));
  // The key is passed as the default value, so getting it back counts as a miss; a translation
  // identical to its key also goes on to the English table.
  if (text != key) return text;
  if (!fallback) return key;
  return bundle.localizedString(key, key, kTable, *fallback);
}

std::string KVLocalizationManager::localizedStringForKey(
    const std::string& key, const std::string& /*comment*/,
    const std::optional<std::string>& languageCode) const {
  const std::string code = languageCode && !languageCode->empty() ? *languageCode : kEnglish;
  return foundation::Bundle::main().localizedString(key, key, kTable, code);
}

std::optional<std::string> KVLocalizationManager::selectedLanguage() const {
  std::lock_guard lock(mutex_);
  return selected_;
}

foundation::Locale KVLocalizationManager::textLocale() const {
  std::lock_guard lock(mutex_);
  return foundation::Locale(selected_.value_or(kEnglish));
}

std::string KVLocalizedString(const std::string& key) {
  return KVLocalizationManager::sharedInstance().localizedStringForKey(key);
}

// The pattern is looked up before it is filled, so placeholders come from the translation; for a
// key found in no table, the key itself is the pattern.
std::string KVLocalizedFormat(const std::string& key, std::initializer_list<KVFormatArgument> arguments) {
  return KVFormat::format(KVLocalizedString(key), arguments);
}

std::string KVLocalizedUppercase(const std::string& text) {
  // The locale is read at each call, so a language set later applies from the next call on.
  return foundation::Text::uppercased(text, KVLocalizationManager::sharedInstance().textLocale());
}

std::string KVLocalizedCapitalized(const std::string& text) {
  return foundation::Text::capitalized(text, KVLocalizationManager::sharedInstance().textLocale());
}
